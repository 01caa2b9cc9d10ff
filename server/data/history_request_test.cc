/*
 * Checks that ParseHistoryQuery accepts the library's request, rejects each kind of malformed
 * query with a readable reason, and maps every g letter to its series. Also checks HistoryCsv's
 * range filtering, its newest-first order and its weekly and monthly bars.
 */
#include "server/data/history_request.h"

#include <gtest/gtest.h>

namespace serve {
namespace {

TEST(ParseHistoryQuery, TheLibrarysRequest) {
  HistoryRequest r;
  std::string error;
  // The extra ignore=.csv field does not stop parsing; only the listed fields are read.
  ASSERT_TRUE(ParseHistoryQuery("g=d&ignore=.csv&a=01&b=02&c=2026&d=12&e=31&f=2026&s=MSFT", &r, &error))
      << error;
  EXPECT_EQ(r.symbol, "MSFT");
  EXPECT_EQ(r.from, 20260102);
  EXPECT_EQ(r.to, 20261231);
}

TEST(ParseHistoryQuery, MalformedRequestsGiveAReason) {
  struct Case {
    const char* query;
    const char* reason;
  } cases[] = {
      {"a=01&b=02&c=2026&d=12&e=31&f=2026", "missing s="},
      {"b=02&c=2026&d=12&e=31&f=2026&s=X", "missing a="},
      {"a=00&b=02&c=2026&d=12&e=31&f=2026&s=X", "a=00 is not 2 digits from 1 to 12"},
      {"a=1&b=02&c=2026&d=12&e=31&f=2026&s=X", "a=1 is not 2 digits from 1 to 12"},
      {"a=01&b=32&c=2026&d=12&e=31&f=2026&s=X", "b=32 is not 2 digits from 1 to 31"},
      {"a=01&b=02&c=26&d=12&e=31&f=2026&s=X", "c=26 is not 4 digits from 1900 to 9999"},
      {"a=01&b=02&c=2026&d=1x&e=31&f=2026&s=X", "d=1x is not 2 digits from 1 to 12"},
      {"a=02&b=02&c=2026&d=01&e=31&f=2026&s=X", "the first day (a, b, c) lies after the last day (d, e, f)"},
      {"g=x&a=01&b=02&c=2026&d=12&e=31&f=2026&s=X",
       "g=x is none of d (daily), w (weekly), m (monthly), v (dividends), s (splits)"},
  };
  // Each query breaks one field of an otherwise valid request, so the reason shows which check
  // fired. A missing field gets Require's message, a malformed one NumberField's, and a late first
  // day gets the order check's message.
  for (const Case& c : cases) {
    HistoryRequest r;
    std::string error;
    EXPECT_FALSE(ParseHistoryQuery(c.query, &r, &error)) << c.query;
    EXPECT_EQ(error, c.reason) << c.query;
  }
}

TEST(HistoryCsv, NewestFirstWithinTheRange) {
  Security s;
  s.history = {{20261209, 1, 2, 0.5, 1.5, 10, 1.5},
               {20261210, 1.5, 3, 1, 2.25, 20, 2.25},
               {20261211, 2.25, 4, 2, 3, 30, 3}};
  // The range starts at the second of three days, so the first is dropped and the other two come
  // out newest first.
  EXPECT_EQ(HistoryCsv(s, 20261210, 20261231),
            "Date,Open,High,Low,Close,Volume,Adj Close\n"
            "2026-12-11,2.25,4.00,2.00,3.00,30,3.00\n"
            "2026-12-10,1.50,3.00,1.00,2.25,20,2.25\n");
  // A range holding no rows still yields the header line.
  EXPECT_EQ(HistoryCsv(s, 20270101, 20270131), "Date,Open,High,Low,Close,Volume,Adj Close\n");
}

TEST(ParseHistoryQuery, EverySeriesHasItsLetter) {
  struct Case {
    const char* g;
    HistorySeries series;
  } cases[] = {{"g=d&", HistorySeries::kDaily},     {"", HistorySeries::kDaily},
               {"g=w&", HistorySeries::kWeekly},    {"g=m&", HistorySeries::kMonthly},
               {"g=v&", HistorySeries::kDividends}, {"g=s&", HistorySeries::kSplits}};
  for (const Case& c : cases) {
    HistoryRequest r;
    std::string error;
    ASSERT_TRUE(ParseHistoryQuery(std::string(c.g) + "a=01&b=02&c=2026&d=12&e=31&f=2026&s=X", &r,
                                  &error)) << c.g << error;
    EXPECT_EQ(r.series, c.series) << c.g;
  }
}

// Weeks run Monday to Friday (2026-12-07 is a Monday); a bar opens with its first day in the
// range and closes with its last.
TEST(HistoryCsv, WeeklyAndMonthlyBarsGatherTheirDays) {
  Security s;
  s.history = {{20261127, 1, 2, 0.5, 1.5, 10, 1.4},  {20261130, 1.5, 3, 1, 2, 20, 1.9},
               {20261204, 2, 2.5, 1.5, 2.25, 5, 2.2}, {20261207, 2.25, 4, 2, 3, 30, 2.9},
               {20261211, 3, 3.5, 0.25, 3.25, 1, 3.2}};
  // The range starts at 20261128, so 11-27 is left out. Then 11-30 and 12-04 share a week (high 3,
  // low 1, volume 25, close 2.25), and 12-07 and 12-11 share the next one (low 0.25, volume 31).
  EXPECT_EQ(HistoryCsv(s, 20261128, 20261231, HistorySeries::kWeekly),
            "Date,Open,High,Low,Close,Volume,Adj Close\n"
            "2026-12-07,2.25,4.00,0.25,3.25,31,3.20\n"
            "2026-11-30,1.50,3.00,1.00,2.25,25,2.20\n");
  // Monthly bars group by YYYYMM. November keeps 11-27 and 11-30 (volume 30), and December sums
  // 5+30+1=36 and is dated by 12-04.
  EXPECT_EQ(HistoryCsv(s, 20261101, 20261231, HistorySeries::kMonthly),
            "Date,Open,High,Low,Close,Volume,Adj Close\n"
            "2026-12-04,2.00,4.00,0.25,3.25,36,3.20\n"
            "2026-11-27,1.00,3.00,0.50,2.00,30,1.90\n");
  EXPECT_EQ(HistoryCsv(s, 20261101, 20261231, HistorySeries::kDividends), "Date,Dividends\n");
  EXPECT_EQ(HistoryCsv(s, 20261101, 20261231, HistorySeries::kSplits), "Date,Stock Splits\n");
}

}  // namespace
}  // namespace serve
