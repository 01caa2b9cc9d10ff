/*
 * Checks that Simulator::Step keeps the last price inside the day's range and near its start,
 * grows the volume, stamps the given minutes, leaves the history alone and never lets a price
 * reach zero.
 */
#include "server/data/simulator.h"

#include <gtest/gtest.h>

namespace serve {
namespace {

MarketData OneSecurity(double price) {
  MarketData data;
  Security s;
  s.company.symbol = "X";
  // A single day with every price equal, so the live quote starts with the same last, high and
  // low.
  s.history = {{20261211, price, price, price, price, 1000, price}};
  s.live = LiveFromHistory(s.history);
  data.securities.push_back(s);
  return data;
}

TEST(Simulator, PricesWalkWithinTheDaysRangeAndVolumeGrows) {
  MarketData data = OneSecurity(100);
  Simulator simulator(7);
  bool moved = false;
  for (int i = 0; i < 200; ++i) {
    simulator.Step(&data, 10 * 60 + i);
    const LiveQuote& q = data.securities[0].live;
    moved = moved || q.last != 100;
    EXPECT_GE(q.last, q.low);
    EXPECT_LE(q.last, q.high);
    // With a deviation of 0.002, 200 steps typically drift about sqrt(200) * 0.2 %, or 3 %, so the
    // bounds of 50 and 200 are far from any usual walk.
    EXPECT_GT(q.last, 50);  // 0.2 % steps: 200 of them stay near the start
    EXPECT_LT(q.last, 200);
  }
  EXPECT_TRUE(moved);
  EXPECT_GT(data.securities[0].live.volume, 1000);
  EXPECT_EQ(data.securities[0].live.minutes, 10 * 60 + 199);
  EXPECT_EQ(data.securities[0].history.size(), 1u);  // the history stays as loaded
}

TEST(Simulator, APriceNeverFallsToZero) {
  // Starting at the 0.01 floor, every downward move is clamped back.
  MarketData data = OneSecurity(0.01);
  Simulator simulator(1);
  for (int i = 0; i < 100; ++i) simulator.Step(&data, 0);
  EXPECT_GE(data.securities[0].live.last, 0.01);
}

}  // namespace
}  // namespace serve
