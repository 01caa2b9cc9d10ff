// What an upstream service tells about one symbol: its quote, and its daily history. A value
// is absent when the service did not give it, or gave something that is not a finite number.
#ifndef TNV_SERVER_GATEWAY_QUOTE_H_
#define TNV_SERVER_GATEWAY_QUOTE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gateway {

struct Quote {
  std::optional<double> price, prev_close, open, day_high, day_low, year_high, year_low;
  std::optional<double> volume, avg_volume;
  std::string currency;  // as the service names it: "GBp" (pence) stays "GBp"
  std::string exchange;
  std::string name;
  int64_t market_time = 0;    // the values' time, unix seconds; 0 unknown
  int32_t trade_date = 0;     // YYYYMMDD on the exchange's calendar; 0 unknown
  int32_t trade_minutes = -1; // minutes after midnight on the exchange's clock; -1 unknown
  int decimals = -1;        // decimals the service quotes prices with; -1 unknown
};

// One trading day; date is YYYYMMDD.
struct DayBar {
  int32_t date = 0;
  std::optional<double> open, high, low, close, volume, adj_close;
};

struct History {
  std::vector<DayBar> days;  // any order; the reply sorts them
  int decimals = -1;
};

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_QUOTE_H_
