/*
 * Tests the Yahoo chart parsers on recorded replies from the fake upstream and on inline bodies.
 * It covers a full quote, a price in pence, fallbacks to the last bar, and a table of bad replies
 * that must never give kOk. Histories with a day lacking a close and with series of unequal length
 * are covered too.
 */
#include "server/gateway/sources/yahoo_chart.h"

#include <gtest/gtest.h>

#include "fake_upstream/fake_upstream.h"

namespace gateway {
namespace {

TEST(YahooChartTest, RecordedQuoteFillsEveryField) {
  SymbolQuote r = ParseYahooChartQuote(fake::RecordedReply("yahoo_chart_MSFT.json"), "MSFT");
  ASSERT_EQ(r.outcome, Outcome::kOk) << r.error;
  const Quote& q = r.quote;
  EXPECT_EQ(q.price, 447.62);
  EXPECT_EQ(q.prev_close, 445.01);
  EXPECT_EQ(q.open, 442.3);
  EXPECT_EQ(q.day_high, 449.1);
  EXPECT_EQ(q.day_low, 441.5);
  EXPECT_EQ(q.volume, 21587300);
  EXPECT_EQ(q.year_high, 468.35);
  EXPECT_EQ(q.year_low, 344.79);
  EXPECT_EQ(q.currency, "USD");
  EXPECT_EQ(q.exchange, "NasdaqGS");
  EXPECT_EQ(q.name, "Microsoft Corporation");
  // DecimalsOf takes priceHint when it is from 0 to 6, else the count from the values written;
  // either way this reply must give two.
  EXPECT_EQ(q.decimals, 2);
  // 21:00 UTC is 16:00 in New York (gmtoffset -18000).
  EXPECT_EQ(q.trade_date, 20251211);
  EXPECT_EQ(q.trade_minutes, 16 * 60);
}

TEST(YahooChartTest, PenceStayPence) {
  SymbolQuote r = ParseYahooChartQuote(fake::RecordedReply("yahoo_chart_VOD.L.json"), "VOD.L");
  ASSERT_EQ(r.outcome, Outcome::kOk) << r.error;
  // The GBp currency and the price in pence pass through unchanged; no conversion is made.
  EXPECT_EQ(r.quote.currency, "GBp");
  EXPECT_EQ(r.quote.price, 71.48);
}

TEST(YahooChartTest, MissingParts) {
  // The day's range and volume come from the last bar when meta lacks them; nulls are absent.
  std::string body =
      R"({"chart":{"result":[{"meta":{"symbol":"X","regularMarketPrice":10.5,"regularMarketDayHigh":null},
          "indicators":{"quote":[{"high":[11.0,null],"low":[9.0,9.5],"open":[null,null],"volume":[5,7]}]}}]}})";
  SymbolQuote r = ParseYahooChartQuote(body, "X");
  ASSERT_EQ(r.outcome, Outcome::kOk) << r.error;
  EXPECT_EQ(r.quote.day_high, 11.0);
  EXPECT_EQ(r.quote.day_low, 9.5);
  EXPECT_EQ(r.quote.volume, 7);
  EXPECT_FALSE(r.quote.open.has_value());
  EXPECT_FALSE(r.quote.prev_close.has_value());
  EXPECT_EQ(r.quote.trade_date, 0);
}

TEST(YahooChartTest, BadRepliesNeverGiveAPrice) {
  std::string recorded = fake::RecordedReply("yahoo_chart_MSFT.json");
  struct Case {
    const char* what;
    std::string body;
    Outcome outcome;
  } cases[] = {
      {"empty", "", Outcome::kFailed},
      {"truncated", recorded.substr(0, recorded.size() / 2), Outcome::kFailed},
      {"not an object", "[1,2,3]", Outcome::kBadReply},
      {"result an object", R"({"chart":{"result":{"meta":{}}}})", Outcome::kBadReply},
      {"no meta", R"({"chart":{"result":[{}]}})", Outcome::kBadReply},
      {"price as text", R"({"chart":{"result":[{"meta":{"symbol":"MSFT","regularMarketPrice":"447.62"}}]}})", Outcome::kBadReply},
      {"price null", R"({"chart":{"result":[{"meta":{"symbol":"MSFT","regularMarketPrice":null}}]}})", Outcome::kBadReply},
      {"price overflows", R"({"chart":{"result":[{"meta":{"symbol":"MSFT","regularMarketPrice":1e999}}]}})", Outcome::kFailed},
      {"another symbol", R"({"chart":{"result":[{"meta":{"symbol":"IBM","regularMarketPrice":1}}]}})", Outcome::kBadReply},
      {"other error", R"({"chart":{"result":null,"error":{"code":"Bad Request","description":"x"}}})", Outcome::kBadReply},
      {"deep nesting", std::string(100000, '['), Outcome::kFailed},
      {"empty result", R"({"chart":{"result":[],"error":null}})", Outcome::kUnknown},
      {"null result", R"({"chart":{"result":null,"error":null}})", Outcome::kUnknown},
      {"not found", fake::RecordedReply("yahoo_not_found.json"), Outcome::kUnknown},
      // Times that the service cannot mean: milliseconds, past int64_t's end when moved to the
      // exchange's clock, before 1970.
      {"time in ms", R"({"chart":{"result":[{"meta":{"symbol":"MSFT","regularMarketPrice":1,"regularMarketTime":1765486800000}}]}})", Outcome::kBadReply},
      {"huge time", R"({"chart":{"result":[{"meta":{"symbol":"MSFT","regularMarketPrice":1,"gmtoffset":3600,"regularMarketTime":9223372036854775807}}]}})", Outcome::kBadReply},
      {"negative time", R"({"chart":{"result":[{"meta":{"symbol":"MSFT","regularMarketPrice":1,"regularMarketTime":-60}}]}})", Outcome::kBadReply},
  };
  // Each case is parsed for MSFT. JSON that cannot parse (empty, cut, too deep, a number that
  // overflows) is kFailed from ChartMeta; a wrong shape or wrong symbol is kBadReply, and missing
  // data is kUnknown.
  for (const Case& c : cases) {
    SymbolQuote r = ParseYahooChartQuote(c.body, "MSFT");
    EXPECT_EQ(r.outcome, c.outcome) << c.what;
    // Holds on its own, so no case can yield a quote whatever its expected outcome says.
    EXPECT_FALSE(r.outcome == Outcome::kOk) << c.what;
    // Every failure path must set an error text.
    EXPECT_FALSE(r.error.empty()) << c.what;
  }
}

TEST(YahooChartTest, HistoryLeavesOutDaysWithoutClose) {
  HistoryReply r = ParseYahooChartHistory(fake::RecordedReply("yahoo_history_MSFT.json"), "MSFT");
  ASSERT_EQ(r.outcome, Outcome::kOk) << r.error;
  // Four recorded days have a close; the all-null day is dropped.
  ASSERT_EQ(r.history.days.size(), 4u);
  EXPECT_EQ(r.history.days[0].date, 20251208);
  EXPECT_EQ(r.history.days[1].date, 20251209);
  EXPECT_EQ(r.history.days[2].date, 20251211);  // 10 December is all nulls
  EXPECT_EQ(r.history.days[2].close, 447.62);
  // adj_close comes from indicators.adjclose[0] at the same index as the bar.
  EXPECT_EQ(r.history.days[0].adj_close, 442.6);
  EXPECT_EQ(r.history.days[3].volume, 18001200);
}

TEST(YahooChartTest, HistoryWithSeriesOfUnequalLength) {
  // Three timestamps against one close: index 0 gives a bar, index 1 has no close, and the text
  // timestamp is skipped.
  std::string body = R"({"chart":{"result":[{"meta":{"symbol":"X","gmtoffset":0},
      "timestamp":[86400,172800,"x"],"indicators":{"quote":[{"close":[1.5]}]}}]}})";
  HistoryReply r = ParseYahooChartHistory(body, "X");
  ASSERT_EQ(r.outcome, Outcome::kOk) << r.error;
  ASSERT_EQ(r.history.days.size(), 1u);
  // Timestamp 86400 with offset 0 falls one day after the epoch.
  EXPECT_EQ(r.history.days[0].date, 19700102);
  // There is no open series, so open stays unset.
  EXPECT_FALSE(r.history.days[0].open.has_value());
}

}  // namespace
}  // namespace gateway
