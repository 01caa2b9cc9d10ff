// A quote as the columns of the library's quote reply: the text of each tag, fitted to the
// width of the field that the library fills with it. A number that does not fit is written
// with fewer decimals or not at all ("N/A"): a cut number would be a wrong one.
#ifndef TNV_SERVER_GATEWAY_QUOTE_TEXT_H_
#define TNV_SERVER_GATEWAY_QUOTE_TEXT_H_

#include <cstdint>
#include <optional>
#include <string>

#include "server/gateway/quote.h"

namespace gateway {

extern const char kNotAvailable[];  // "N/A"

// The text of tag (not "s") for the quote, in at most max_chars characters; quoted is set for
// the columns the legacy service quoted (texts, dates, times, ranges). "N/A" for a tag the
// quote cannot fill.
std::string QuoteTagText(const Quote& quote, const std::string& tag, size_t max_chars, bool* quoted);

// value with decimals places (fewer when it does not fit max_chars; "N/A" when even none
// fit). decimals -1: 2, or 4 below 1.
std::string FitNumber(std::optional<double> value, int decimals, size_t max_chars);

// The decimals of value written at its shortest, as a service sends it without trailing zeros
// ("1.17380": 4), at most 6.
int DecimalsWritten(double value);
// The most decimals among the prices of a quote (last, previous close, open, the day's and the
// year's range) or of a history; -1 when there are none.
int PriceDecimals(const Quote& quote);
int HistoryDecimals(const History& history);

// A whole count ("1234567"), or when it does not fit, abbreviated ("7.87B").
std::string FitCount(std::optional<double> value, size_t max_chars);

// Text from a service for a reply column: UTF-8 turned into Latin-1 where it can be ("?"
// elsewhere), without double quotes or control characters, at most max_chars.
std::string PlainText(const std::string& text, size_t max_chars);

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_QUOTE_TEXT_H_
