// Finnhub against the stand-in services: the source's quote and fundamentals, and the gateway
// with --source finnhub, its fall-over, back-off and refused key.
#include "server/gateway/sources/finnhub_source.h"

#include <gtest/gtest.h>

#include <thread>

#include <nlohmann/json.hpp>

#include "fake_upstream/fake_upstream.h"
#include "server/gateway/api_keys.h"
#include "server/gateway/gateway.h"
#include "server/gateway/sources/registry.h"

namespace gateway {
namespace {

constexpr char kKey[] = "fh-key-9876543210";

class FinnhubSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake_.Start());
    upstream_ = std::make_unique<Upstream>("finnhub", fake_.Url("finnhub"),
                                           std::vector<std::string>{std::string("X-Finnhub-Token: ") + kKey},
                                           HttpLimits(), nullptr, false);
    for (const char* s : {"finnhub", "yahoo"}) {
      options_.base_urls[s] = fake_.Url(s);
      options_.per_minute[s] = 100000;
    }
    options_.keys["finnhub"] = kKey;
    options_.cache_path = ":memory:";
  }

  SymbolQuote Fetch(const std::string& symbol) { return Fetch(source_, symbol); }

  // As the gateway asks: the quote, then what enriches it.
  SymbolQuote Fetch(FinnhubSource& source, const std::string& symbol) {
    QuoteBatch b = source.FetchQuotes({symbol}, *upstream_);
    EXPECT_EQ(b.outcome, Outcome::kOk) << b.error;
    for (auto& more : source.Enrich(b, *upstream_).symbols) b.symbols[more.first] = more.second;
    return b.symbols[symbol];
  }

  Gateway& Open(std::vector<std::string> sources) {
    options_.sources = std::move(sources);
    std::string error;
    gateway_ = Gateway::Start(options_, MakeSource, &error);
    EXPECT_NE(gateway_, nullptr) << error;
    return *gateway_;
  }

  SourceStatus SourceOf(const std::string& name) {
    for (const SourceStatus& s : gateway_->Status().sources) {
      if (s.name == name) return s;
    }
    return SourceStatus();
  }

  fake::FakeUpstream fake_;  // outlives the gateway
  std::unique_ptr<Upstream> upstream_;
  FinnhubSource source_;
  GatewayOptions options_;
  std::unique_ptr<Gateway> gateway_;
};

TEST_F(FinnhubSourceTest, AShareWithItsFundamentalsKeptForTheDay) {
  SymbolQuote r = Fetch("MSFT");
  ASSERT_EQ(r.outcome, Outcome::kOk) << r.error;
  EXPECT_EQ(fake_.LastFinnhubToken(), kKey);
  const Quote& q = r.quote;
  EXPECT_EQ(q.price, 447.62);
  EXPECT_EQ(q.pe, 32.82);
  EXPECT_EQ(q.year_high, 468.35);
  EXPECT_EQ(q.name, "Microsoft Corp");
  EXPECT_EQ(q.currency, "USD");
  EXPECT_EQ(q.shares, 7433170000.0);
  EXPECT_EQ(q.filled_by, "quote+metric+profile");
  EXPECT_EQ(Fetch("MSFT").quote.filled_by, "quote+metric+profile");
  EXPECT_EQ(fake_.Hits("finnhub", "MSFT"), 2);
  EXPECT_EQ(fake_.Hits("finnhub_metric", "MSFT"), 1);
  EXPECT_EQ(fake_.Hits("finnhub_profile2", "MSFT"), 1);
  // A share class goes in the service's form.
  EXPECT_EQ(Fetch("BRK-B").outcome, Outcome::kOk);
  EXPECT_EQ(fake_.Hits("finnhub", "BRK.B"), 1);
}

// The fundamentals have a budget of their own: past it a quote comes without them, and after
// a failed request for them none is asked for a while.
TEST_F(FinnhubSourceTest, FundamentalsWithinTheirBudget) {
  for (const char* s : {"AAA", "BBB", "CCC"}) EXPECT_EQ(Fetch(s).quote.filled_by, "quote+metric+profile") << s;
  SymbolQuote past = Fetch("DDD");
  ASSERT_EQ(past.outcome, Outcome::kOk);
  EXPECT_EQ(past.quote.filled_by, "quote");
  EXPECT_FALSE(past.quote.pe.has_value());
  EXPECT_EQ(fake_.Hits("finnhub_metric", "DDD"), 0);

  FinnhubSource fresh;
  fake_.Stage("finnhub_metric", "*", fake::Fault::kServerError);
  EXPECT_EQ(Fetch(fresh, "EEE").quote.filled_by, "quote");
  EXPECT_EQ(Fetch(fresh, "FFF").outcome, Outcome::kOk);
  EXPECT_EQ(fake_.Hits("finnhub_metric", "EEE"), 1);
  EXPECT_EQ(fake_.Hits("finnhub_metric", "FFF"), 0);  // held
  // A share without a profile, or whose metrics the key may not see, keeps what it has.
  FinnhubSource third;
  fake_.ClearFaults();
  fake_.Stage("finnhub_profile2", "SPY", fake::Fault::kUnknown);
  fake_.Stage("finnhub_metric", "GGG", fake::Fault::kNoAccess);
  SymbolQuote fund = Fetch(third, "SPY");
  EXPECT_EQ(fund.quote.filled_by, "quote+metric");
  EXPECT_TRUE(fund.quote.pe.has_value());
  SymbolQuote closed = Fetch(third, "GGG");
  EXPECT_EQ(closed.quote.filled_by, "quote+profile");
  EXPECT_FALSE(closed.quote.pe.has_value());
}

TEST_F(FinnhubSourceTest, FaultsOfTheService) {
  struct Case {
    fake::Fault fault;
    Outcome outcome;
    const char* error;
  } cases[] = {
      {fake::Fault::kKeyRefused, Outcome::kFailed, "key refused (HTTP 401: Invalid API key.)"},
      {fake::Fault::kLimitNote, Outcome::kLimited, "HTTP 429"},
      {fake::Fault::kMalformed, Outcome::kFailed, "malformed JSON"},
      {fake::Fault::kServerError, Outcome::kFailed, "HTTP 503"},
  };
  for (const Case& c : cases) {
    fake_.ClearFaults();
    fake_.Stage("finnhub", "*", c.fault);
    QuoteBatch b = source_.FetchQuotes({"MSFT"}, *upstream_);
    EXPECT_EQ(b.outcome, c.outcome) << c.error << ": " << b.error;
    EXPECT_NE(b.error.find(c.error), std::string::npos) << b.error;
    EXPECT_TRUE(b.symbols.empty()) << c.error;
  }
  // A symbol the key has no access to is that symbol's fault, not the service's.
  fake_.ClearFaults();
  fake_.Stage("finnhub", "OTCX", fake::Fault::kNoAccess);
  QuoteBatch closed = source_.FetchQuotes({"OTCX"}, *upstream_);
  EXPECT_EQ(closed.outcome, Outcome::kOk);
  EXPECT_EQ(closed.symbols["OTCX"].outcome, Outcome::kBadReply);
  EXPECT_NE(closed.symbols["OTCX"].error.find("no access with this key (HTTP 403"), std::string::npos);
  fake_.Stage("finnhub", "ZZZZ", fake::Fault::kUnknown);
  QuoteBatch unknown = source_.FetchQuotes({"ZZZZ"}, *upstream_);
  EXPECT_EQ(unknown.outcome, Outcome::kOk);
  EXPECT_EQ(unknown.symbols["ZZZZ"].outcome, Outcome::kUnknown);
  EXPECT_EQ(fake_.Hits("finnhub", "ZZZZ"), 1);
  EXPECT_EQ(fake_.Hits("finnhub_metric", "ZZZZ"), 0);
  EXPECT_EQ(source_.FetchHistory("MSFT", 20250101, 20251211, *upstream_).outcome, Outcome::kFailed);
}

TEST_F(FinnhubSourceTest, TheGatewayAnswersAUsShareAndPassesTheRestOn) {
  fake_.Stage("finnhub", "ZZZZ", fake::Fault::kUnknown);
  fake_.Stage("yahoo", "ZZZZ", fake::Fault::kUnknown);
  Gateway& g = Open({"finnhub", "yahoo"});
  auto q = g.Quotes({"MSFT", "VOD.L", "EURUSD=X", "ZZZZ"});
  ASSERT_TRUE(q[0] && q[1] && q[2]);
  EXPECT_EQ(q[0]->source, "finnhub");
  // The name comes with the profile, after the quote was answered.
  while (g.Quotes({"MSFT"})[0]->quote.name.empty()) std::this_thread::yield();
  EXPECT_EQ(g.Quotes({"MSFT"})[0]->quote.name, "Microsoft Corp");
  EXPECT_EQ(q[1]->source, "yahoo");
  EXPECT_EQ(q[2]->source, "yahoo");
  EXPECT_FALSE(q[3]);
  EXPECT_EQ(g.Reason("ZZZZ"), "unknown to every source (finnhub, yahoo)");
  EXPECT_EQ(fake_.Hits("finnhub"), 4);  // MSFT's quote, metrics and profile; ZZZZ's quote
  // Histories come from the next source.
  HistoryAnswer h = g.History("MSFT", 20251208, 20251211);
  EXPECT_EQ(h.kind, HistoryAnswer::kCsv) << h.error;
  EXPECT_EQ(fake_.Hits("finnhub"), 4);
}

TEST_F(FinnhubSourceTest, TheGatewayBacksOffOnItsLimit) {
  options_.quote_ttl_ms = 0;
  fake_.Stage("finnhub", "*", fake::Fault::kLimitNote);
  Gateway& g = Open({"finnhub", "yahoo"});
  auto q = g.Quotes({"MSFT"})[0];
  ASSERT_TRUE(q);
  EXPECT_EQ(q->source, "yahoo");
  SourceStatus fh = SourceOf("finnhub");
  EXPECT_GT(fh.backoff_until_ms, 0);
  EXPECT_NE(fh.last_error.find("API limit reached"), std::string::npos) << fh.last_error;
  EXPECT_TRUE(g.Quotes({"IBM"})[0].has_value());
  EXPECT_EQ(fake_.Hits("finnhub"), 1);  // not asked while it backs off
}

// A refused key is said plainly, and the key itself never shows: not in the log, not in
// /status, not in a symbol's reason.
TEST_F(FinnhubSourceTest, ARefusedKeyIsSaidPlainlyAndTheKeyNeverShown) {
  options_.verbose = true;
  fake_.Stage("finnhub", "*", fake::Fault::kKeyRefused);
  testing::internal::CaptureStderr();
  Gateway& g = Open({"finnhub"});
  EXPECT_FALSE(g.Quotes({"MSFT"})[0].has_value());
  std::string log = testing::internal::GetCapturedStderr();
  std::string reason = g.Reason("MSFT");
  EXPECT_EQ(reason.rfind("finnhub: key refused (HTTP 401: Invalid API key.)", 0), 0u) << reason;
  std::string status = StatusJson(g.Status());
  nlohmann::json doc = nlohmann::json::parse(status);
  EXPECT_NE(doc["sources"][0]["last_error"].get<std::string>().find("key refused"), std::string::npos)
      << status;
  EXPECT_NE(log.find("finnhub GET"), std::string::npos) << log;
  for (const std::string& text : {log, status, reason}) {
    EXPECT_EQ(text.find(kKey), std::string::npos) << text;
  }
  EXPECT_EQ(fake_.LastFinnhubToken(), kKey);
  EXPECT_EQ(HideKeys("token " + std::string(kKey), options_.keys), "token ***");
}

TEST_F(FinnhubSourceTest, TheGatewayNeedsTheKey) {
  options_.keys.clear();
  options_.sources = {"finnhub"};
  std::string error;
  EXPECT_EQ(Gateway::Start(options_, MakeSource, &error), nullptr);
  EXPECT_NE(error.find("FINNHUB_API_KEY"), std::string::npos) << error;
}

}  // namespace
}  // namespace gateway
