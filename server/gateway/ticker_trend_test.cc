#include "server/gateway/ticker_trend.h"

#include <gtest/gtest.h>

namespace gateway {
namespace {

TEST(TickerTrendTest, MovesOfTheLastSevenCloses) {
  struct Case {
    const char* what;
    std::vector<double> closes;
    int decimals;
    const char* trend;
  } cases[] = {
      {"up, down, equal", {10, 11, 10.5, 10.5, 12, 13, 12.9}, 2, "+-=++-"},
      {"only the last seven count", {1, 99, 10, 11, 10.5, 10.5, 12, 13, 12.9}, 2, "+-=++-"},
      {"fewer closes, fewer moves", {5, 4, 4}, 2, "-="},
      {"one close", {5}, 2, ""},
      {"none", {}, 2, ""},
      {"the service's noise is no move", {228.1, 228.10000610351562, 228.09999084472656}, 2, "=="},
      {"a move within the decimals shown", {0.8712, 0.8714}, 4, "+"},
      {"rounded away at fewer decimals", {0.8712, 0.8714}, 2, "="},
      {"as they are without decimals", {228.1, 228.10000610351562}, -1, "+"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TickerTrend(c.closes, c.decimals), c.trend) << c.what;
  }
}

}  // namespace
}  // namespace gateway
