// The field forms of the data files and the requests of tnv serve.
#ifndef TNV_SERVER_DATA_FIELD_PARSERS_H_
#define TNV_SERVER_DATA_FIELD_PARSERS_H_

#include <cstdint>
#include <string>

namespace serve {

bool ParseIsoDate(const std::string& text, int32_t* date);  // YYYY-MM-DD, a real calendar day
bool ParseCount(const std::string& text, int64_t* value);   // digits only
bool IsValidSymbol(const std::string& symbol);               // 1 to 11 of A-Z a-z 0-9 . ^ - _ =

}  // namespace serve

#endif  // TNV_SERVER_DATA_FIELD_PARSERS_H_
