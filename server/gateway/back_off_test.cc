#include "server/gateway/back_off.h"

#include <gtest/gtest.h>

namespace gateway {
namespace {

TEST(BackOffTest, DoublesFromTenSecondsToHalfAnHour) {
  BackOff b;
  int64_t now = 1000;
  int64_t expected[] = {10000, 20000, 40000, 80000, 160000, 320000, 640000, 1280000, 1800000, 1800000};
  for (int64_t delay : expected) {
    b.Failure(now, -1);
    EXPECT_EQ(b.until_ms(), now + delay);
    EXPECT_TRUE(b.Active(now + delay - 1));
    EXPECT_FALSE(b.Active(now + delay));
    now += delay;
  }
  b.Success();
  EXPECT_FALSE(b.Active(now));
  b.Failure(now, -1);
  EXPECT_EQ(b.until_ms(), now + 10000);
}

TEST(BackOffTest, ANamedDelayHolds) {
  BackOff b;
  b.Failure(0, 7200 * 1000);
  EXPECT_EQ(b.until_ms(), 7200 * 1000);
  b.Failure(1000, 0);  // a shorter named delay does not shorten the one in force
  EXPECT_EQ(b.until_ms(), 7200 * 1000);
}

}  // namespace
}  // namespace gateway
