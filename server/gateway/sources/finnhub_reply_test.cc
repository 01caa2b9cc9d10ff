#include "server/gateway/sources/finnhub_reply.h"

#include <gtest/gtest.h>

#include "fake_upstream/fake_upstream.h"

namespace gateway {
namespace {

std::string Recorded(const char* name) { return fake::RecordedReply(name); }

TEST(FinnhubReplyTest, AQuoteWithItsNewYorkTime) {
  SymbolQuote r = ParseFinnhubQuote(200, Recorded("finnhub_quote_MSFT.json"));
  ASSERT_EQ(r.outcome, Outcome::kOk) << r.error;
  const Quote& q = r.quote;
  EXPECT_EQ(q.price, 447.62);
  EXPECT_EQ(q.prev_close, 445.01);
  EXPECT_EQ(q.open, 442.3);
  EXPECT_EQ(q.day_high, 449.1);
  EXPECT_EQ(q.day_low, 441.5);
  EXPECT_EQ(q.market_time, 1765486800);
  EXPECT_EQ(q.trade_date, 20251211);
  EXPECT_EQ(q.trade_minutes, 16 * 60);  // 21:00 UTC in December
  EXPECT_EQ(q.decimals, 2);
  EXPECT_EQ(q.filled_by, "quote");
  EXPECT_FALSE(q.volume.has_value());  // the quote has none
  EXPECT_TRUE(q.currency.empty());     // the profile gives it
}

// The market time on New York's clock on both sides of its changes to and from summer time,
// and late in the evening, when the day in UTC is already the next one.
TEST(FinnhubReplyTest, TheExchangeClock) {
  struct Case {
    int64_t t;
    int32_t date;
    int32_t minutes;
  } cases[] = {
      {1741503540, 20250309, 1 * 60 + 59},   // 06:59 UTC, 9 March 2025: still EST
      {1741503600, 20250309, 3 * 60},        // 07:00 UTC: EDT begins, 2:00 becomes 3:00
      {1752004800, 20250708, 16 * 60},       // 20:00 UTC in July: 16:00 EDT
      {1762063140, 20251102, 1 * 60 + 59},   // 05:59 UTC, 2 November 2025: 1:59 EDT
      {1762063200, 20251102, 1 * 60},        // 06:00 UTC: EST again, the second 1:00
      {1765502100, 20251211, 20 * 60 + 15},  // 01:15 UTC on the 12th
  };
  for (const Case& c : cases) {
    SymbolQuote r = ParseFinnhubQuote(200, "{\"c\":10.5,\"t\":" + std::to_string(c.t) + "}");
    ASSERT_EQ(r.outcome, Outcome::kOk) << c.t << ": " << r.error;
    EXPECT_EQ(r.quote.trade_date, c.date) << c.t;
    EXPECT_EQ(r.quote.trade_minutes, c.minutes) << c.t;
  }
}

TEST(FinnhubReplyTest, QuotesThatAreNotOne) {
  struct Case {
    const char* what;
    int status;
    std::string body;
    Outcome outcome;
    const char* error;  // a part of the error text
  } cases[] = {
      {"unknown symbol", 200, Recorded("finnhub_quote_unknown.json"), Outcome::kUnknown, "unknown symbol"},
      {"zeros without a time", 200, R"({"c":0,"h":0,"l":0,"o":0,"pc":0})", Outcome::kUnknown, "unknown"},
      {"refused key", 401, Recorded("finnhub_invalid_key.json"), Outcome::kFailed, "key refused (HTTP 401: Invalid API key.)"},
      {"no access to the symbol", 403, Recorded("finnhub_no_access.json"), Outcome::kBadReply, "no access with this key"},
      {"limit", 429, Recorded("finnhub_limit.json"), Outcome::kLimited, "API limit reached"},
      {"limit as text", 429, "API limit reached. Please try again later.\n", Outcome::kLimited, "limit reached"},
      {"limit note in a 200", 200, Recorded("finnhub_limit.json"), Outcome::kLimited, "API limit"},
      {"server trouble", 502, "{\"error\":\"try later\"}", Outcome::kFailed, "HTTP 502: try later"},
      {"cut JSON", 200, Recorded("finnhub_quote_MSFT.json").substr(0, 40), Outcome::kFailed, "malformed JSON"},
      {"a list", 200, "[447.62]", Outcome::kBadReply, "not a JSON object"},
      {"no price", 200, R"({"d":1,"h":2,"t":1765486800})", Outcome::kBadReply, "no last price"},
      {"price as text", 200, R"({"c":"447.62","t":1765486800})", Outcome::kBadReply, "no last price"},
      {"price of zero with a time", 200, R"({"c":0,"t":1765486800})", Outcome::kBadReply, "last price of 0"},
      {"negative price", 200, R"({"c":-3,"t":1765486800})", Outcome::kBadReply, "last price of -3"},
      {"time in milliseconds", 200, R"({"c":447.62,"t":1765486800000})", Outcome::kBadReply, "1765486800000"},
      {"time before 1970", 200, R"({"c":447.62,"t":-86400})", Outcome::kBadReply, "not a time"},
      {"time after 2200", 200, R"({"c":447.62,"t":7258118401})", Outcome::kBadReply, "not a time"},
      {"time past any integer", 200, R"({"c":447.62,"t":1e300})", Outcome::kBadReply, "not a time"},
      {"time as text", 200, R"({"c":447.62,"t":"today"})", Outcome::kBadReply, "not a time"},
      {"other client error", 404, R"({"error":"Not found"})", Outcome::kBadReply, "HTTP 404: Not found"},
  };
  for (const Case& c : cases) {
    SymbolQuote r = ParseFinnhubQuote(c.status, c.body);
    EXPECT_EQ(r.outcome, c.outcome) << c.what << ": " << r.error;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << c.what << ": " << r.error;
    EXPECT_FALSE(r.quote.price.has_value()) << c.what;
  }
}

// Fields the service leaves out, writes as null or as 0 are absent, never a price of 0; a quote
// without a time has none.
TEST(FinnhubReplyTest, MissingFieldsStayAbsent) {
  SymbolQuote r = ParseFinnhubQuote(200, R"({"c":12.5,"d":null,"h":0,"l":null,"pc":12.25})");
  ASSERT_EQ(r.outcome, Outcome::kOk) << r.error;
  EXPECT_EQ(r.quote.price, 12.5);
  EXPECT_EQ(r.quote.prev_close, 12.25);
  EXPECT_FALSE(r.quote.day_high.has_value());
  EXPECT_FALSE(r.quote.day_low.has_value());
  EXPECT_FALSE(r.quote.open.has_value());
  EXPECT_EQ(r.quote.market_time, 0);
  EXPECT_EQ(r.quote.trade_date, 0);
  EXPECT_EQ(r.quote.trade_minutes, -1);
  EXPECT_EQ(r.quote.decimals, 2);
  // Decimals as the service writes its numbers: a penny stock's four.
  EXPECT_EQ(ParseFinnhubQuote(200, R"({"c":0.1234,"pc":0.12,"t":1765486800})").quote.decimals, 4);
}

TEST(FinnhubReplyTest, MetricsAndProfile) {
  Quote f;
  std::string error;
  ASSERT_EQ(ParseFinnhubMetrics(200, Recorded("finnhub_metric_MSFT.json"), &f, &error), Outcome::kOk)
      << error;
  ASSERT_EQ(ParseFinnhubProfile(200, Recorded("finnhub_profile2_MSFT.json"), &f, &error), Outcome::kOk)
      << error;
  EXPECT_EQ(f.year_high, 468.35);
  EXPECT_EQ(f.year_low, 344.79);
  EXPECT_EQ(f.avg_volume, 21870000);  // the 3-month average, in millions
  EXPECT_EQ(f.market_cap, 3327000500000.0);
  EXPECT_EQ(f.pe, 32.82);
  EXPECT_EQ(f.eps, 13.64);
  EXPECT_EQ(f.dividend, 3.32);
  EXPECT_EQ(f.dividend_yield, 0.75);
  EXPECT_EQ(f.price_book, 10.21);
  EXPECT_EQ(f.price_sales, 11.93);
  EXPECT_EQ(f.name, "Microsoft Corp");
  EXPECT_EQ(f.exchange, "NASDAQ NMS - GLOBAL MARKET");
  EXPECT_EQ(f.currency, "USD");
  EXPECT_EQ(f.shares, 7433170000.0);
}

// The other names of a metric serve where the first is missing; a value of another type is
// absent; the profile's market value serves only where the metrics gave none.
TEST(FinnhubReplyTest, MetricsByTheirOtherNames) {
  Quote f;
  std::string error;
  ASSERT_EQ(ParseFinnhubMetrics(200, R"({"metric":{"10DayAverageTradingVolume":1.5,
      "peBasicExclExtraTTM":20.5,"epsBasicExclExtraItemsTTM":"2.1","pbAnnual":3.5,
      "52WeekHigh":null,"marketCapitalization":1e305},"series":{}})", &f, &error), Outcome::kOk);
  EXPECT_EQ(f.avg_volume, 1500000);
  EXPECT_EQ(f.pe, 20.5);
  EXPECT_FALSE(f.eps.has_value());
  EXPECT_EQ(f.price_book, 3.5);
  EXPECT_FALSE(f.year_high.has_value());
  EXPECT_FALSE(f.market_cap.has_value());  // past any double in units
  ASSERT_EQ(ParseFinnhubProfile(200, R"({"name":"X Corp","marketCapitalization":250.5})", &f, &error),
            Outcome::kOk);
  EXPECT_EQ(f.market_cap, 250500000);
  EXPECT_TRUE(f.currency.empty());
}

TEST(FinnhubReplyTest, FundamentalsThatAreNotThere) {
  struct Case {
    const char* what;
    bool metric;  // else the profile
    int status;
    const char* body;
    Outcome outcome;
  } cases[] = {
      {"metrics of an unknown symbol", true, 200, R"({"metric":{},"metricType":"","series":{},"symbol":""})", Outcome::kUnknown},
      {"profile of an unknown symbol", false, 200, "{}", Outcome::kUnknown},
      {"no metric object", true, 200, R"({"series":{}})", Outcome::kBadReply},
      {"metric not an object", true, 200, R"({"metric":[1,2]})", Outcome::kBadReply},
      {"metrics cut", true, 200, R"({"metric":{"52WeekHigh":46)", Outcome::kFailed},
      {"profile cut", false, 200, R"({"name":"Micro)", Outcome::kFailed},
      {"metrics without access", true, 403, R"({"error":"You don't have access to this resource."})", Outcome::kBadReply},
      {"profile with a refused key", false, 401, R"({"error":"Invalid API key."})", Outcome::kFailed},
      {"limit", true, 429, R"({"error":"API limit reached. Please try again later. Remaining Limit: 0"})", Outcome::kLimited},
  };
  for (const Case& c : cases) {
    Quote f;
    f.name = "kept";
    std::string error;
    Outcome outcome = c.metric ? ParseFinnhubMetrics(c.status, c.body, &f, &error)
                               : ParseFinnhubProfile(c.status, c.body, &f, &error);
    EXPECT_EQ(outcome, c.outcome) << c.what << ": " << error;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(f.name, "kept") << c.what;
  }
}

}  // namespace
}  // namespace gateway
