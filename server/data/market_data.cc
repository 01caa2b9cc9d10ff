/*
 * Derives a live quote from a security's daily history and looks securities up by symbol.
 */
#include "server/data/market_data.h"

#include <strings.h>

namespace serve {

LiveQuote LiveFromHistory(const std::vector<DayRow>& history) {
  LiveQuote live;
  // history must hold at least one day, since back() on an empty vector is undefined.
  const DayRow& last = history.back();
  const DayRow& before = history.size() > 1 ? history[history.size() - 2] : last;
  live.date = last.date;
  live.open = last.open;
  live.high = last.high;
  live.low = last.low;
  live.last = last.close;
  live.volume = last.volume;
  // With a single day, before is that same day. The previous close then falls back to the day's
  // open, and prev_open equals the open.
  live.prev_close = history.size() > 1 ? before.close : last.open;
  live.prev_open = before.open;
  return live;
}

const Security* MarketData::Find(const std::string& symbol) const {
  for (const Security& s : securities) {
    // Linear scan that ignores letter case; the first match wins.
    if (strcasecmp(s.company.symbol.c_str(), symbol.c_str()) == 0) return &s;
  }
  return nullptr;
}

Security* MarketData::Find(const std::string& symbol) {
  // Reuses the const lookup; the cast only gives back the constness this non-const call already
  // had.
  return const_cast<Security*>(static_cast<const MarketData*>(this)->Find(symbol));
}

}  // namespace serve
