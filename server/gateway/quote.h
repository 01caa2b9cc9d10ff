// What an upstream service tells about one symbol: its quote, its history (daily, weekly or
// monthly bars) and its events (dividends, splits). A value is absent when the service did not
// give it, or gave something that is not a finite number.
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
  std::string trend;       // the last day-to-day moves of the close, "+-=++-" (ticker_trend.h)
  std::string filled_by;   // the services that gave the values, for /status ("quote+summary")
  int64_t market_time = 0;    // the values' time, unix seconds; 0 unknown
  int32_t trade_date = 0;     // YYYYMMDD on the exchange's calendar; 0 unknown
  int32_t trade_minutes = -1; // minutes after midnight on the exchange's clock; -1 unknown
  int decimals = -1;        // decimals the service quotes prices with; -1 unknown
};

// What a history request asks for.
enum class Series {
  kDaily,      // one bar a trading day
  kWeekly,     // one bar a week, dated by the week's first trading day
  kMonthly,    // one bar a month, dated by the month's first trading day
  kDividends,  // the dividends paid, by ex-dividend day
  kSplits,     // the stock splits, by day
};

// "daily", "weekly", "monthly", "dividends", "splits".
inline const char* SeriesName(Series series) {
  switch (series) {
    case Series::kWeekly: return "weekly";
    case Series::kMonthly: return "monthly";
    case Series::kDividends: return "dividends";
    case Series::kSplits: return "splits";
    case Series::kDaily: break;
  }
  return "daily";
}

// One bar (a day, a week or a month); date is YYYYMMDD.
struct DayBar {
  int32_t date = 0;
  std::optional<double> open, high, low, close, volume, adj_close;
};

struct Dividend {
  int32_t date = 0;
  double amount = 0;  // per share, in the quote's currency
};

struct Split {
  int32_t date = 0;
  double numerator = 0, denominator = 0;  // 4 and 1: four new shares for one old
};

struct History {
  std::vector<DayBar> days;  // any order; the reply sorts them
  std::vector<Dividend> dividends;
  std::vector<Split> splits;
  int decimals = -1;
};

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_QUOTE_H_
