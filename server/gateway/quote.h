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
  std::optional<double> bid, ask, bid_size, ask_size;
  std::optional<double> market_cap, shares, float_shares, ebitda;
  std::optional<double> eps, pe;                          // trailing twelve months
  std::optional<double> eps_current_year, eps_next_year, eps_next_quarter;  // estimates
  std::optional<double> dividend, dividend_yield;          // a year's rate; yield in percent
  std::optional<double> price_book, price_sales, peg, target_price;
  std::optional<double> average50, average200;              // moving averages of the close
  int32_t dividend_pay_date = 0, ex_dividend_date = 0;      // YYYYMMDD; 0 unknown
  std::string currency;  // as the service names it: "GBp" (pence) stays "GBp"
  std::string exchange;
  std::string name;        // the full name
  std::string short_name;  // the service's shorter name, for a field too narrow for name
  std::string filled_by;   // the services that gave the values, for /status ("quote+summary")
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
