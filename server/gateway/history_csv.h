// A history as the historical-prices service answers it, lines ended by LF, newest first, within
// the range. Bars (daily, weekly, monthly): the header line
// "Date,Open,High,Low,Close,Volume,Adj Close" and one line per bar, "N/A" for a value the
// service did not give. Dividends: "Date,Dividends" and the amount per share
// ("2025-11-20,0.91"). Splits: "Date,Stock Splits" and new shares to old ("2020-08-31,4:1").
#ifndef TNV_SERVER_GATEWAY_HISTORY_CSV_H_
#define TNV_SERVER_GATEWAY_HISTORY_CSV_H_

#include <cstdint>
#include <string>

#include "server/gateway/quote.h"

namespace gateway {

std::string HistoryCsvText(const History& history, int32_t first_day, int32_t last_day,
                           Series series = Series::kDaily);

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_HISTORY_CSV_H_
