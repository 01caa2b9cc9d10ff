// A text as a value in a URL's query or a form body: every byte but the unreserved ones
// (letters, digits, "-", ".", "_", "~") written as %XX.
#ifndef TNV_SERVER_TEXT_PERCENT_ENCODED_H_
#define TNV_SERVER_TEXT_PERCENT_ENCODED_H_

#include <string>

namespace textform {

std::string PercentEncoded(const std::string& text);

}  // namespace textform

#endif  // TNV_SERVER_TEXT_PERCENT_ENCODED_H_
