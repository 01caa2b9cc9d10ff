// Daily bars as the historical-prices service answers them: the header line
// "Date,Open,High,Low,Close,Volume,Adj Close" and one line per day within the range, newest
// first, each ended by LF; a value the service did not give is "N/A".
#ifndef TNV_SERVER_GATEWAY_HISTORY_CSV_H_
#define TNV_SERVER_GATEWAY_HISTORY_CSV_H_

#include <cstdint>
#include <string>

#include "server/gateway/quote.h"

namespace gateway {

std::string HistoryCsvText(const History& history, int32_t first_day, int32_t last_day);

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_HISTORY_CSV_H_
