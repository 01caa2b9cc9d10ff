#include "server/gateway/ticker_trend.h"

#include <cmath>

namespace gateway {

namespace {

constexpr int kMaxDecimals = 6;

// value in units of the last decimal place shown.
double Units(double value, int decimals) {
  if (decimals < 0) return value;
  return std::round(value * std::pow(10.0, decimals > kMaxDecimals ? kMaxDecimals : decimals));
}

}  // namespace

std::string TickerTrend(const std::vector<double>& closes, int decimals) {
  std::string trend;
  size_t first = closes.size() > kTrendMoves + 1 ? closes.size() - (kTrendMoves + 1) : 0;
  for (size_t i = first + 1; i < closes.size(); ++i) {
    double before = Units(closes[i - 1], decimals), now = Units(closes[i], decimals);
    trend += now > before ? '+' : now < before ? '-' : '=';
  }
  return trend;
}

}  // namespace gateway
