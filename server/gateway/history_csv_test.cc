/*
 * Checks that HistoryCsvText keeps only bars within the range and writes them newest first with
 * the history's two decimals. A missing volume is written as N/A, a repeated day is dropped, and a
 * range with no bars gives the header alone.
 */
#include "server/gateway/history_csv.h"

#include <gtest/gtest.h>

namespace gateway {
namespace {

TEST(HistoryCsvTest, NewestFirstWithinTheRange) {
  History h;
  h.decimals = 2;
  DayBar a;
  a.date = 20251208;
  a.open = 440.5;
  a.high = 444.9;
  a.low = 439.8;
  a.close = 443.21;
  a.volume = 19876500;
  a.adj_close = 442.6;
  DayBar b = a;
  b.date = 20251211;
  b.volume.reset();
  DayBar outside = a;
  outside.date = 20251212;
  h.days = {a, b, outside, b};
  EXPECT_EQ(HistoryCsvText(h, 20251201, 20251211),
            "Date,Open,High,Low,Close,Volume,Adj Close\n"
            "2025-12-11,440.50,444.90,439.80,443.21,N/A,442.60\n"
            "2025-12-08,440.50,444.90,439.80,443.21,19876500,442.60\n");
  EXPECT_EQ(HistoryCsvText(h, 20260101, 20260131), "Date,Open,High,Low,Close,Volume,Adj Close\n");
}

}  // namespace
}  // namespace gateway
