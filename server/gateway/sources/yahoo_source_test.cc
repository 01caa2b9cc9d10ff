// Yahoo's quote path against the stand-in services: the session handshake (cookie, consent
// form, crumb), its renewal, the summary's fields, the trends from the spark service, and the
// chart path when no crumb is had.
#include "server/gateway/sources/yahoo_source.h"

#include <gtest/gtest.h>

#include "fake_upstream/fake_upstream.h"
#include "server/gateway/sources/yahoo_session.h"

namespace gateway {
namespace {

class YahooSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake_.Start());
    fake_.OfferYahooSession(true);
    upstream_ = std::make_unique<Upstream>("yahoo", fake_.Url("yahoo"), std::vector<std::string>(),
                                           HttpLimits(), nullptr, false);
  }

  // As the gateway asks: the quotes, then what enriches them.
  QuoteBatch Fetch(const std::vector<std::string>& symbols) {
    QuoteBatch b = source_.FetchQuotes(symbols, *upstream_);
    QuoteBatch more = source_.Enrich(b, *upstream_);
    for (auto& s : more.symbols) b.symbols[s.first] = std::move(s.second);
    return b;
  }

  fake::FakeUpstream fake_;
  std::unique_ptr<Upstream> upstream_;
  YahooSource source_;
};

TEST_F(YahooSourceTest, OneRequestAnswersABatchWithTheFundamentals) {
  QuoteBatch b = Fetch({"MSFT", "IBM", "AAPL"});
  ASSERT_EQ(b.outcome, Outcome::kOk) << b.error;
  EXPECT_EQ(fake_.Hits("yahoo_quote"), 1);
  EXPECT_EQ(fake_.Hits("yahoo_session"), 2);  // the cookie page and the crumb
  EXPECT_EQ(fake_.Hits("yahoo"), 0);          // no chart
  const Quote& q = b.symbols["MSFT"].quote;
  EXPECT_EQ(q.price, 447.62);
  EXPECT_EQ(q.bid, 447.55);
  EXPECT_EQ(q.ask_size, 12);
  EXPECT_EQ(q.market_cap, 3327418000000.0);
  EXPECT_EQ(q.dividend_pay_date, 20260312);
  EXPECT_EQ(q.dividend_yield, 0.74);
  // From the summary:
  EXPECT_EQ(q.peg, 2.14);
  EXPECT_EQ(q.ebitda, 160120000000.0);
  EXPECT_EQ(q.target_price, 512.4);
  EXPECT_EQ(q.price_sales, 11.811);
  EXPECT_EQ(q.ex_dividend_date, 20260219);
  EXPECT_EQ(q.filled_by, "quote+summary+spark");
  EXPECT_EQ(fake_.Hits("yahoo_summary", "MSFT"), 1);
  // The session and the day's summaries are kept.
  ASSERT_EQ(Fetch({"MSFT"}).outcome, Outcome::kOk);
  EXPECT_EQ(fake_.Hits("yahoo_session"), 2);
  EXPECT_EQ(fake_.Hits("yahoo_summary", "MSFT"), 1);
}

TEST_F(YahooSourceTest, TheConsentFormIsAnsweredWithItsHiddenFields) {
  fake_.RequireConsent(true);
  QuoteBatch b = Fetch({"MSFT"});
  ASSERT_EQ(b.outcome, Outcome::kOk) << b.error;
  EXPECT_EQ(b.symbols["MSFT"].quote.filled_by, "quote+summary+spark");
  EXPECT_EQ(fake_.Hits("yahoo"), 0);
}

TEST_F(YahooSourceTest, AnInvalidCrumbIsRenewedOnce) {
  ASSERT_EQ(Fetch({"MSFT"}).outcome, Outcome::kOk);
  fake_.RotateCrumb();
  QuoteBatch b = Fetch({"IBM"});
  ASSERT_EQ(b.outcome, Outcome::kOk) << b.error;
  EXPECT_EQ(b.symbols["IBM"].outcome, Outcome::kOk);
  EXPECT_EQ(fake_.Hits("yahoo_quote"), 3);
  EXPECT_EQ(fake_.Hits("yahoo_session"), 4);
}

// Without a crumb the chart service answers, with the fields it has, never an error.
TEST_F(YahooSourceTest, WithoutACrumbTheChartServes) {
  struct Case {
    const char* what;
    const char* service;
    fake::Fault fault;
    bool session;
  } cases[] = {
      {"no cookie", "yahoo_session", fake::Fault::kNone, false},
      {"crumb refused", "yahoo_crumb", fake::Fault::kServerError, true},
      {"crumb page is HTML", "yahoo_crumb", fake::Fault::kHtml, true},
      {"crumb limited", "yahoo_crumb", fake::Fault::kTooMany, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake::FakeUpstream fake;
    ASSERT_TRUE(fake.Start());
    fake.OfferYahooSession(c.session);
    fake.Stage(c.service, "*", c.fault);
    Upstream upstream("yahoo", fake.Url("yahoo"), {}, HttpLimits(), nullptr, false);
    YahooSource source;
    QuoteBatch b = source.FetchQuotes({"MSFT", "IBM"}, upstream);
    ASSERT_EQ(b.outcome, Outcome::kOk) << b.error;
    EXPECT_EQ(b.symbols["MSFT"].quote.price, 447.62);
    EXPECT_EQ(b.symbols["MSFT"].quote.filled_by, "chart");
    // One chart request per paced request: the rest of the batch goes back to the queue.
    EXPECT_EQ(b.symbols["IBM"].outcome, Outcome::kDeferred);
    EXPECT_EQ(fake.Hits("yahoo"), 1);
    EXPECT_EQ(fake.Hits("yahoo_quote"), 0);
    EXPECT_EQ(source.max_batch(), 1u);  // one symbol a request from now on
  }
}

// A crumb that is refused again after its renewal: the chart path.
TEST_F(YahooSourceTest, ACrumbRefusedTwiceGoesToTheChart) {
  fake_.Stage("yahoo_quote", "*", fake::Fault::kNone);
  ASSERT_EQ(Fetch({"MSFT"}).outcome, Outcome::kOk);
  fake_.OfferYahooSession(false);  // no new cookie
  fake_.RotateCrumb();
  QuoteBatch b = Fetch({"MSFT"});
  ASSERT_EQ(b.outcome, Outcome::kOk) << b.error;
  EXPECT_EQ(b.symbols["MSFT"].quote.filled_by, "chart");
}

// The quote service's own faults concern the whole service, as the chart's do.
TEST_F(YahooSourceTest, FaultsOfTheQuoteServiceBackOff) {
  struct Case {
    fake::Fault fault;
    Outcome outcome;
  } cases[] = {
      {fake::Fault::kTooMany, Outcome::kLimited},
      {fake::Fault::kMalformed, Outcome::kFailed},
      {fake::Fault::kServerError, Outcome::kFailed},
      {fake::Fault::kHtml, Outcome::kLimited},
  };
  for (const Case& c : cases) {
    fake_.Stage("yahoo_quote", "*", c.fault, 7);
    QuoteBatch b = Fetch({"MSFT", "IBM"});
    EXPECT_EQ(b.outcome, c.outcome) << b.error;
    EXPECT_TRUE(b.symbols.empty());
  }
}

TEST_F(YahooSourceTest, AnUnknownSymbolIsAskedOfTheChart) {
  QuoteBatch b = Fetch({"MSFT", "NOSUCH1"});
  ASSERT_EQ(b.outcome, Outcome::kOk) << b.error;
  EXPECT_EQ(b.symbols["NOSUCH1"].outcome, Outcome::kUnknown);
  EXPECT_EQ(fake_.Hits("yahoo", "NOSUCH1"), 1);
}

// A failed summary leaves the quote standing, without the summary's fields.
TEST_F(YahooSourceTest, AFailedSummaryLeavesTheQuote) {
  fake_.Stage("yahoo_summary", "*", fake::Fault::kMalformed);
  QuoteBatch b = Fetch({"MSFT"});
  ASSERT_EQ(b.outcome, Outcome::kOk) << b.error;
  EXPECT_EQ(b.symbols["MSFT"].quote.bid, 447.55);
  EXPECT_FALSE(b.symbols["MSFT"].quote.peg.has_value());
  EXPECT_EQ(b.symbols["MSFT"].quote.filled_by, "quote+spark");
}

// The closes of up to 20 symbols a request, shares and pairs alike, kept for the day: the
// recorded MSFT closes hold a holiday (null) and a close that differs from the one before only
// in binary noise.
TEST_F(YahooSourceTest, TrendsComeFromOneSparkRequestForTwentySymbols) {
  std::vector<std::string> symbols = {"MSFT", "EURUSD=X", "NOSUCH1"};
  for (int i = 0; i < 19; ++i) symbols.push_back("S" + std::to_string(i));
  QuoteBatch b = Fetch(symbols);
  ASSERT_EQ(b.outcome, Outcome::kOk) << b.error;
  EXPECT_EQ(b.symbols["MSFT"].quote.trend, "+-=+++");
  EXPECT_EQ(b.symbols["EURUSD=X"].quote.trend.size(), 6u);
  EXPECT_EQ(b.symbols["S18"].quote.trend.size(), 6u);
  EXPECT_EQ(b.symbols["NOSUCH1"].outcome, Outcome::kUnknown);
  EXPECT_EQ(fake_.Hits("yahoo_spark"), 2);  // 21 symbols with a quote
  EXPECT_EQ(fake_.Hits("yahoo_spark", "NOSUCH1"), 0);
  ASSERT_EQ(Fetch({"MSFT", "IBM"}).outcome, Outcome::kOk);
  EXPECT_EQ(fake_.Hits("yahoo_spark"), 3);  // IBM's; MSFT's closes are kept
  EXPECT_EQ(fake_.Hits("yahoo_spark", "MSFT"), 1);
}

// A spark service that fails leaves the quotes standing without a trend, and is let be a while.
TEST_F(YahooSourceTest, AFailedSparkLeavesTheQuotes) {
  for (fake::Fault fault : {fake::Fault::kServerError, fake::Fault::kMalformed, fake::Fault::kTooMany,
                            fake::Fault::kHtml}) {
    fake::FakeUpstream fake;
    ASSERT_TRUE(fake.Start());
    fake.OfferYahooSession(true);
    fake.Stage("yahoo_spark", "*", fault);
    Upstream upstream("yahoo", fake.Url("yahoo"), {}, HttpLimits(), nullptr, false);
    YahooSource source;
    QuoteBatch b = source.FetchQuotes({"MSFT"}, upstream);
    ASSERT_EQ(b.outcome, Outcome::kOk) << b.error;
    EXPECT_EQ(b.symbols["MSFT"].quote.price, 447.62);
    QuoteBatch more = source.Enrich(b, upstream);
    EXPECT_EQ(more.symbols["MSFT"].quote.trend, "");
    EXPECT_EQ(more.symbols["MSFT"].quote.filled_by, "quote+summary");
    QuoteBatch ibm = source.FetchQuotes({"IBM"}, upstream);
    ASSERT_EQ(ibm.outcome, Outcome::kOk);
    source.Enrich(ibm, upstream);
    EXPECT_EQ(fake.Hits("yahoo_spark"), 1);  // held after the failure
  }
}

TEST(YahooSessionTest, FormsAndAddresses) {
  std::string action;
  std::vector<std::pair<std::string, std::string>> fields;
  ASSERT_TRUE(ConsentForm(
      "<form method=get action=x></form><FORM METHOD=\"POST\" action='/v2/collect?a=1&amp;b=2'>"
      "<input type=hidden name=csrfToken value=\"t&amp;1\"><input type=text name=q value=z>"
      "<input name=\"sessionId\" type=\"hidden\" value=\"s\"></form>",
      &action, &fields));
  EXPECT_EQ(action, "/v2/collect?a=1&b=2");
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0].second, "t&1");
  EXPECT_EQ(fields[1].first, "sessionId");
  EXPECT_FALSE(ConsentForm("<html><form method=get></form>", &action, &fields));
  EXPECT_FALSE(ConsentForm(std::string("<form method=post action='/a\0b'></form>", 39), &action, &fields));
  EXPECT_EQ(ResolvedUrl("https://a.b/c/d?x=1", "/y"), "https://a.b/y");
  EXPECT_EQ(ResolvedUrl("https://a.b/c/d", "e"), "https://a.b/c/e");
  EXPECT_EQ(ResolvedUrl("https://a.b", "e"), "https://a.b/e");
  EXPECT_EQ(ResolvedUrl("https://a.b/c", "http://x.y/z"), "http://x.y/z");
  EXPECT_EQ(CookiePage("https://query1.finance.yahoo.com"), "https://fc.yahoo.com/");
  EXPECT_EQ(CookiePage("http://127.0.0.1:9/yahoo/"), "http://127.0.0.1:9/yahoo/fc");
}

}  // namespace
}  // namespace gateway
