// What the gateway's harnesses check of every parsed quote and history: a value is absent or a
// finite number, texts hold no NUL, dates are calendar dates.
#ifndef TNV_FUZZ_GATEWAY_CHECKS_H_
#define TNV_FUZZ_GATEWAY_CHECKS_H_

#include <cmath>
#include <optional>
#include <string>

#include "fuzz_env.h"
#include "server/gateway/quote.h"

namespace tnv {
namespace fuzz {

inline void CheckValue(const std::optional<double>& value) {
  FUZZ_CHECK(!value || std::isfinite(*value));
}

// YYYYMMDD with a month 1-12 and a day 1-31.
inline bool CalendarDate(int32_t date) {
  const int32_t month = date / 100 % 100, day = date % 100;
  return date > 0 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

inline void CheckQuote(const gateway::Quote& q) {
  for (const auto* value : {&q.price, &q.prev_close, &q.open, &q.day_high, &q.day_low,
                            &q.year_high, &q.year_low, &q.volume, &q.avg_volume}) {
    CheckValue(*value);
  }
  for (const std::string* text : {&q.currency, &q.exchange, &q.name}) {
    FUZZ_CHECK(text->find('\0') == std::string::npos);
  }
  FUZZ_CHECK(q.trade_date == 0 || CalendarDate(q.trade_date));
  FUZZ_CHECK(q.trade_minutes >= -1 && q.trade_minutes < 24 * 60);
}

inline void CheckHistory(const gateway::History& history) {
  for (const gateway::DayBar& bar : history.days) {
    FUZZ_CHECK(CalendarDate(bar.date));
    for (const auto* value : {&bar.open, &bar.high, &bar.low, &bar.close, &bar.volume,
                              &bar.adj_close}) {
      CheckValue(*value);
    }
  }
}

}  // namespace fuzz
}  // namespace tnv

#endif  // TNV_FUZZ_GATEWAY_CHECKS_H_
