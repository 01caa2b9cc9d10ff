// A ticker's trend: the last day-to-day moves of its close, one character each, oldest first:
// "+" up, "-" down, "=" unchanged ("+-=++-").
#ifndef TNV_SERVER_GATEWAY_TICKER_TREND_H_
#define TNV_SERVER_GATEWAY_TICKER_TREND_H_

#include <cstddef>
#include <string>
#include <vector>

namespace gateway {

// Moves that a trend shows.
constexpr size_t kTrendMoves = 6;

// The moves between the last kTrendMoves + 1 closes (oldest first); fewer when fewer closes are
// known, empty for none or one. With decimals >= 0 the closes are compared as the service
// quotes them, rounded to that many places (a bar of 228.10000610351562 equals one of 228.1);
// with -1 as they are.
std::string TickerTrend(const std::vector<double>& closes, int decimals);

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_TICKER_TREND_H_
