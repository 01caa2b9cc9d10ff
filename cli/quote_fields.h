// The quote fields that tnv quote can show: their names and the TNVMain function numbers
// (2 to 42) that read them.
#ifndef TNV_CLI_QUOTE_FIELDS_H_
#define TNV_CLI_QUOTE_FIELDS_H_

#include <string>
#include <vector>

namespace tnvcli {

struct QuoteField {
  const char* name;
  int number;
};

// All 41 fields, in function-number order.
const std::vector<QuoteField>& AllQuoteFields();
// The fields of a comma-separated list of names (any letter case) or function numbers;
// "all" names every field. False, with a message, for an unknown one.
bool ParseFieldList(const std::string& list, std::vector<QuoteField>* fields, std::string* error);

constexpr char kDefaultFields[] = "Name,LastPrice,Change,Open,DayHigh,DayLow,Volume,TradeDate,TradeTime";

}  // namespace tnvcli

#endif  // TNV_CLI_QUOTE_FIELDS_H_
