// The historical-prices service: "GET /table.csv?g=d&ignore=.csv&a=MM&b=DD&c=YYYY&d=MM&e=DD&
// f=YYYY&s=SYM" (a, b, c the first day; d, e, f the last), answered with the header line
// "Date,Open,High,Low,Close,Volume,Adj Close" and one line per trading day in the range,
// newest first, each ended by LF. g=w and g=m ask for weekly and monthly bars (the same
// columns, each bar dated by its first trading day), g=v for dividends ("Date,Dividends") and
// g=s for stock splits ("Date,Stock Splits", "4:1").
#ifndef TNV_SERVER_DATA_HISTORY_REQUEST_H_
#define TNV_SERVER_DATA_HISTORY_REQUEST_H_

#include <cstdint>
#include <string>

#include "server/data/market_data.h"

namespace serve {

enum class HistorySeries { kDaily, kWeekly, kMonthly, kDividends, kSplits };

struct HistoryRequest {
  std::string symbol;
  int32_t from = 0;  // YYYYMMDD, inclusive
  int32_t to = 0;
  HistorySeries series = HistorySeries::kDaily;
};

// Parses the query (the text after "?"). Months are two digits 01 to 12, days 01 to 31, years
// four digits; g is d (the default), w, m, v or s.
bool ParseHistoryQuery(const std::string& query, HistoryRequest* request, std::string* error);

// The CSV text of the series for the days of the range, from the data folder's daily rows: the
// weekly (weeks from Monday) and monthly bars are made of them; the folder holds no dividends
// nor splits, so those are the header line alone.
std::string HistoryCsv(const Security& security, int32_t from, int32_t to,
                       HistorySeries series = HistorySeries::kDaily);

}  // namespace serve

#endif  // TNV_SERVER_DATA_HISTORY_REQUEST_H_
