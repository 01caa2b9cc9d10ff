// The historical-prices service: "GET /table.csv?g=d&ignore=.csv&a=MM&b=DD&c=YYYY&d=MM&e=DD&
// f=YYYY&s=SYM" (a, b, c the first day; d, e, f the last), answered with the header line
// "Date,Open,High,Low,Close,Volume,Adj Close" and one line per trading day in the range,
// newest first, each ended by LF.
#ifndef TNV_SERVER_DATA_HISTORY_REQUEST_H_
#define TNV_SERVER_DATA_HISTORY_REQUEST_H_

#include <cstdint>
#include <string>

#include "server/data/market_data.h"

namespace serve {

struct HistoryRequest {
  std::string symbol;
  int32_t from = 0;  // YYYYMMDD, inclusive
  int32_t to = 0;
};

// Parses the query (the text after "?"). Months are two digits 01 to 12, days 01 to 31, years
// four digits; only daily prices (g=d, the default) are served.
bool ParseHistoryQuery(const std::string& query, HistoryRequest* request, std::string* error);

// The CSV text for the days of the range.
std::string HistoryCsv(const Security& security, int32_t from, int32_t to);

}  // namespace serve

#endif  // TNV_SERVER_DATA_HISTORY_REQUEST_H_
