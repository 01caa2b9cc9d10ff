#include "server/gateway/pacer.h"

#include <gtest/gtest.h>

namespace gateway {
namespace {

// Whatever the demand, no 60 s span holds more than the limit.
TEST(PacerTest, NeverMoreThanTheRateInAnyMinute) {
  Pacer pacer(8, 0);
  std::vector<int64_t> taken;
  for (int64_t now = 0; now < 5 * 60000; now += 250) {
    if (pacer.Take(now, 1) == 0) taken.push_back(now);
  }
  ASSERT_GE(taken.size(), 8u * 5);
  for (size_t i = 8; i < taken.size(); ++i) EXPECT_GE(taken[i] - taken[i - 8], 60000) << i;
}

TEST(PacerTest, TellsHowLongToWait) {
  Pacer pacer(2, 0);
  EXPECT_EQ(pacer.Take(1000, 1), 0);
  EXPECT_EQ(pacer.Take(2000, 1), 0);
  EXPECT_EQ(pacer.Take(3000, 1), 58000);  // the first unit frees at 61000
  EXPECT_EQ(pacer.Take(61000, 1), 0);
}

TEST(PacerTest, ABatchCostsItsUnits) {
  Pacer pacer(8, 800);
  EXPECT_EQ(pacer.Take(0, 5), 0);
  EXPECT_GT(pacer.Take(0, 4), 0);
  EXPECT_EQ(pacer.Take(0, 3), 0);
  EXPECT_EQ(pacer.Take(60000, 20), 0);  // more than a minute's limit is cut to it
}

TEST(PacerTest, DailyLimit) {
  Pacer pacer(1000, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pacer.Take(i * 1000, 1), 0);
  EXPECT_EQ(pacer.Take(10000, 1), 24 * 3600 * 1000 - 10000);
}

TEST(PacerTest, NoLimit) {
  Pacer pacer(0, 0);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(pacer.Take(0, 1), 0);
}

}  // namespace
}  // namespace gateway
