// The securities that `tnv serve` answers for: each company's fixed figures (a row of
// quotes.csv), its daily history (history/SYMBOL.csv, oldest first), and its live quote, which
// starts as the last trading day and moves when the server simulates trading.
#ifndef TNV_SERVER_DATA_MARKET_DATA_H_
#define TNV_SERVER_DATA_MARKET_DATA_H_

#include <cstdint>
#include <string>
#include <vector>

namespace serve {

// One trading day. date is YYYYMMDD as a number, so that dates compare as numbers.
struct DayRow {
  int32_t date = 0;
  double open = 0, high = 0, low = 0, close = 0;
  int64_t volume = 0;
  double adj_close = 0;
};

// The fixed figures of one company (one row of quotes.csv). Dates are YYYYMMDD, 0 for none.
struct Company {
  std::string symbol, name, exchange, currency;
  int64_t shares = 0, float_shares = 0, ebitda = 0, sales = 0;
  double eps = 0, eps_current_year = 0, eps_next_year = 0, eps_next_quarter = 0;
  double dividend = 0;
  int32_t dividend_pay_date = 0, ex_dividend_date = 0;
  double book_value = 0, peg_ratio = 0, target_price = 0;
};

// The quote of the current (last) trading day.
struct LiveQuote {
  int32_t date = 0;
  int32_t minutes = 16 * 60;  // time of the last trade, minutes after midnight
  double open = 0, high = 0, low = 0, last = 0, prev_close = 0, prev_open = 0;
  int64_t volume = 0;
  int64_t last_trade_size = 100;
};

struct Security {
  Company company;
  std::vector<DayRow> history;  // oldest first, at least one day
  LiveQuote live;
};

class MarketData {
 public:
  // The security of symbol, compared without regard to letter case; null when unknown.
  const Security* Find(const std::string& symbol) const;
  Security* Find(const std::string& symbol);

  std::vector<Security> securities;  // in the order of quotes.csv
};

// The live quote of a security as its history leaves it: the last day, with the day before
// as the previous close.
LiveQuote LiveFromHistory(const std::vector<DayRow>& history);

}  // namespace serve

#endif  // TNV_SERVER_DATA_MARKET_DATA_H_
