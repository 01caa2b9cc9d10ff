/*
 * Tests the Twelve Data reply parsers on recorded replies from the fake upstream and on inline
 * JSON: a single quote, a keyed batch, errors of the whole request or of one symbol, unreadable
 * quotes, cut replies, a currency pair and the daily series.
 */
#include "server/gateway/sources/twelvedata_reply.h"

#include <gtest/gtest.h>

#include "fake_upstream/fake_upstream.h"

namespace gateway {
namespace {

// Puts a symbol form into the recorded not-found reply; the recording must contain SYMBOL, since
// find would give npos and replace would then throw std::out_of_range.
std::string NotFound(const std::string& form) {
  std::string text = fake::RecordedReply("twelvedata_not_found.json");
  return text.replace(text.find("SYMBOL"), 6, form);
}

TEST(TwelveDataReplyTest, OneQuoteWithNumbersAsText) {
  // A single form, so the unkeyed single-quote path is the one taken.
  QuoteBatch b = ParseTwelveDataQuotes(fake::RecordedReply("twelvedata_quote_AAPL.json"), {{"AAPL", "AAPL"}});
  ASSERT_EQ(b.outcome, Outcome::kOk);
  const SymbolQuote& r = b.symbols["AAPL"];
  ASSERT_EQ(r.outcome, Outcome::kOk) << r.error;
  EXPECT_EQ(r.quote.price, 230.91);
  EXPECT_EQ(r.quote.prev_close, 227.95);
  EXPECT_EQ(r.quote.volume, 41872300);
  EXPECT_EQ(r.quote.avg_volume, 45012890);
  EXPECT_EQ(r.quote.year_high, 237.23);
  EXPECT_EQ(r.quote.name, "Apple Inc.");
  EXPECT_EQ(r.quote.trade_date, 20251211);
  EXPECT_EQ(r.quote.market_time, 1765486800);
}

TEST(TwelveDataReplyTest, BatchKeyedByRequestedForm) {
  // A keyed batch built from recordings, with one entry a not-found error, while MSFT is asked for
  // but left out of the body.
  std::string body = "{\"AAPL\":" + fake::RecordedReply("twelvedata_quote_AAPL.json") +
                     ",\"SAP:XETR\":" + fake::RecordedReply("twelvedata_quote_SAP_XETR.json") +
                     ",\"NOSUCH\":" + NotFound("NOSUCH") + "}";
  // SAP:XETR is the requested form and SAP.DE the library symbol it is filed under, so the lookups
  // below use SAP.DE.
  QuoteBatch b = ParseTwelveDataQuotes(body, {{"AAPL", "AAPL"}, {"SAP:XETR", "SAP.DE"}, {"NOSUCH", "NOSUCH"}, {"MSFT", "MSFT"}});
  ASSERT_EQ(b.outcome, Outcome::kOk);
  EXPECT_EQ(b.symbols["AAPL"].quote.price, 230.91);
  EXPECT_EQ(b.symbols["SAP.DE"].quote.price, 233.4);
  EXPECT_EQ(b.symbols["SAP.DE"].quote.currency, "EUR");
  // The per-symbol not-found error stays with that symbol and leaves the batch outcome at kOk.
  EXPECT_EQ(b.symbols["NOSUCH"].outcome, Outcome::kUnknown);
  EXPECT_EQ(b.symbols["MSFT"].outcome, Outcome::kBadReply);  // left out of the reply
}

TEST(TwelveDataReplyTest, ErrorsOfTheWholeRequest) {
  std::string limit = fake::RecordedReply("twelvedata_limit.json");
  struct Case {
    const char* what;
    std::string body;
    Outcome outcome;
  } cases[] = {
      {"limit note", limit, Outcome::kLimited},
      {"limit note for one symbol of a batch", "{\"AAPL\":" + limit + ",\"MSFT\":{\"close\":\"1\"}}", Outcome::kLimited},
      {"refused key", R"({"code":401,"message":"**apikey** parameter is incorrect","status":"error"})", Outcome::kFailed},
      {"server trouble", R"({"code":500,"message":"try later","status":"error"})", Outcome::kFailed},
  };
  // The second case covers the scan after the per-symbol loop: a limit note on AAPL also discards
  // MSFT's good quote. Each error text must contain "error", as ErrorOutcome writes it.
  for (const Case& c : cases) {
    QuoteBatch b = ParseTwelveDataQuotes(c.body, {{"AAPL", "AAPL"}, {"MSFT", "MSFT"}});
    EXPECT_EQ(b.outcome, c.outcome) << c.what;
    EXPECT_TRUE(b.symbols.empty()) << c.what;
    EXPECT_NE(b.error.find("error"), std::string::npos) << c.what;
  }
}

TEST(TwelveDataReplyTest, UnreadableQuotes) {
  struct Case {
    const char* what;
    std::string body;
    Outcome outcome;
  } cases[] = {
      {"close not a number", R"({"symbol":"AAPL","close":"12,5"})", Outcome::kBadReply},
      {"close null", R"({"symbol":"AAPL","close":null})", Outcome::kBadReply},
      {"a list", "[]", Outcome::kBadReply},
      {"unknown", NotFound("AAPL"), Outcome::kUnknown},
  };
  // Each body is read with a single form; none of these fail the service, so the batch stays kOk
  // and only the symbol's outcome differs.
  for (const Case& c : cases) {
    QuoteBatch b = ParseTwelveDataQuotes(c.body, {{"AAPL", "AAPL"}});
    EXPECT_EQ(b.outcome, Outcome::kOk) << c.what;
    EXPECT_EQ(b.symbols["AAPL"].outcome, c.outcome) << c.what;
    // Whenever the outcome is not kOk, the price must be absent.
    EXPECT_FALSE(b.symbols["AAPL"].quote.price.has_value() && c.outcome != Outcome::kOk) << c.what;
  }
}

// A reply cut inside its JSON concerns the service as a whole, as any malformed reply does.
TEST(TwelveDataReplyTest, ACutReplyIsAFaultOfTheService) {
  std::string whole = fake::RecordedReply("twelvedata_quote_AAPL.json");
  // Half of the recorded quote cannot parse, which fails the batch as kFailed and leaves no
  // symbols.
  QuoteBatch b = ParseTwelveDataQuotes(whole.substr(0, whole.size() / 2), {{"AAPL", "AAPL"}});
  EXPECT_EQ(b.outcome, Outcome::kFailed);
  EXPECT_TRUE(b.symbols.empty());
  std::string series = fake::RecordedReply("twelvedata_series_AAPL.json");
  // Dropping the last three characters is enough to break the series JSON, which also gives
  // kFailed.
  EXPECT_EQ(ParseTwelveDataSeries(series.substr(0, series.size() - 3)).outcome, Outcome::kFailed);
}

// Decimals as the service writes them, trailing zeros dropped; a pair's currency is its quote
// currency.
TEST(TwelveDataReplyTest, APairKeepsItsDecimalsAndCurrency) {
  // The body has currency_base and currency_quote but no currency, so the currency comes from the
  // fallback.
  std::string body = R"({"symbol":"EUR/USD","name":"Euro / US Dollar","exchange":"Forex",
      "currency_base":"Euro","currency_quote":"USD","datetime":"2025-12-11","open":"1.16910",
      "high":"1.17520","low":"1.16800","close":"1.17380","previous_close":"1.16910",
      "fifty_two_week":{"low":"1.01780","high":"1.19190"}})";
  QuoteBatch b = ParseTwelveDataQuotes(body, {{"EUR/USD", "EURUSD=X"}});
  const Quote& q = b.symbols["EURUSD=X"].quote;
  // 1.17380 has five written decimals; with the trailing zero dropped it counts four.
  EXPECT_EQ(q.decimals, 4);
  EXPECT_EQ(q.currency, "USD");
  // One bar whose values all end in a zero likewise gives four decimals through HistoryDecimals.
  HistoryReply h = ParseTwelveDataSeries(R"({"values":[{"datetime":"2025-12-11","open":"1.56120",
      "high":"1.56700","low":"1.55900","close":"1.56400"}],"status":"ok"})");
  EXPECT_EQ(h.history.decimals, 4);
}

TEST(TwelveDataReplyTest, Series) {
  HistoryReply r = ParseTwelveDataSeries(fake::RecordedReply("twelvedata_series_AAPL.json"));
  ASSERT_EQ(r.outcome, Outcome::kOk) << r.error;
  ASSERT_EQ(r.history.days.size(), 3u);
  EXPECT_EQ(r.history.days[0].date, 20251211);
  EXPECT_EQ(r.history.days[2].close, 226.02);
  // The not-found reply maps to kUnknown through ErrorOutcome for a series as well.
  EXPECT_EQ(ParseTwelveDataSeries(NotFound("X")).outcome, Outcome::kUnknown);
  // A values member that is not a list keeps the series' default outcome of kBadReply.
  EXPECT_EQ(ParseTwelveDataSeries(R"({"values":"none"})").outcome, Outcome::kBadReply);
}

}  // namespace
}  // namespace gateway
