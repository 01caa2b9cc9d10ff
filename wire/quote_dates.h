// The date and time forms of the quote service and of the pages around it. A date is YYYYMMDD
// as a number (20261211), a time of day the minutes since midnight.
#ifndef TNV_WIRE_QUOTE_DATES_H_
#define TNV_WIRE_QUOTE_DATES_H_

#include <cstdint>
#include <string>

namespace tnv {

std::string UsDate(int32_t date);       // 12/11/2026, the trade date column
std::string TradeTime(int32_t minutes); // 4:00pm, the trade time column
std::string ShortDate(int32_t date);    // Dec 11, the dividend date columns
std::string IsoDate(int32_t date);      // 2026-12-11, the historical-price rows

}  // namespace tnv

#endif  // TNV_WIRE_QUOTE_DATES_H_
