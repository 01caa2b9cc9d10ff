// The gateway against the loopback stand-in for the quote services.
#include "server/gateway/gateway.h"
#include "server/gateway/sources/registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "fake_upstream/fake_upstream.h"

namespace gateway {
namespace {

constexpr char kKey[] = "td-key-0123456789";

// Both clocks, moved by hand.
class ManualClock final : public Clock {
 public:
  int64_t SteadyMs() const override { return steady; }
  int64_t WallMs() const override { return wall; }
  std::atomic<int64_t> steady{1000000};
  std::atomic<int64_t> wall{1765500000000};  // 2025-12-12
};

// A cache whose writes fail while fail_writes is set (a full disk, a locked file).
class FailingStore final : public QuoteStore {
 public:
  explicit FailingStore(const std::atomic<bool>* fail) : fail_(fail) {}
  bool PutQuote(const StoredQuote& quote) override {
    return !*fail_ && QuoteStore::PutQuote(quote);
  }
  bool PutHistory(const std::string& symbol, int32_t first_day, int32_t last_day,
                  const StoredHistory& history) override {
    return !*fail_ && QuoteStore::PutHistory(symbol, first_day, last_day, history);
  }

 private:
  const std::atomic<bool>* fail_;
};

constexpr char kMsftHistory[] =
    "Date,Open,High,Low,Close,Volume,Adj Close\n"
    "2025-12-11,442.30,449.10,441.50,447.62,21587300,447.62\n"
    "2025-12-09,443.00,446.20,442.05,445.01,20112300,444.40\n"
    "2025-12-08,440.50,444.90,439.80,443.21,19876500,442.60\n";

class GatewayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(upstream_.Start());
    for (const char* s : {"yahoo", "twelvedata", "ecb"}) {
      options_.base_urls[s] = upstream_.Url(s);
      options_.per_minute[s] = 100000;
    }
    options_.keys["twelvedata"] = kKey;
    options_.cache_path = ":memory:";
  }

  Gateway& Open(std::vector<std::string> sources) {
    options_.sources = std::move(sources);
    std::string error;
    gateway_ = Gateway::Start(options_, MakeSource, &error);
    EXPECT_NE(gateway_, nullptr) << error;
    return *gateway_;
  }

  std::optional<CachedQuote> One(const std::string& symbol) { return gateway_->Quotes({symbol})[0]; }

  SymbolStatus StatusOf(const std::string& symbol) {
    for (const SymbolStatus& s : gateway_->Status().symbols) {
      if (s.symbol == symbol) return s;
    }
    return SymbolStatus();
  }

  SourceStatus SourceOf(const std::string& name) {
    for (const SourceStatus& s : gateway_->Status().sources) {
      if (s.name == name) return s;
    }
    return SourceStatus();
  }

  // Until n requests wait for a download that another one leads.
  void AwaitWaiting(int n) {
    while (gateway_->Status().waiting < n) std::this_thread::yield();
  }
  void AwaitHits(const std::string& service, int n) {
    while (upstream_.Hits(service) < n) std::this_thread::yield();
  }

  fake::FakeUpstream upstream_;  // outlives the gateway
  GatewayOptions options_;
  std::unique_ptr<Gateway> gateway_;
};

TEST_F(GatewayTest, AQuoteIsFetchedOncePerTtl) {
  Gateway& g = Open({"yahoo"});
  auto first = g.Quotes({"MSFT", "VOD.L", "MSFT"});
  ASSERT_TRUE(first[0] && first[1] && first[2]);
  EXPECT_EQ(first[0]->quote.price, 447.62);
  EXPECT_EQ(first[0]->source, "yahoo");
  EXPECT_FALSE(first[0]->stale);
  EXPECT_EQ(first[1]->quote.currency, "GBp");
  g.Quotes({"MSFT", "VOD.L"});
  EXPECT_EQ(upstream_.Hits("yahoo", "MSFT"), 1);
  EXPECT_EQ(upstream_.Hits("yahoo"), 2);

  options_.quote_ttl_ms = 0;
  Gateway& fresh = Open({"yahoo"});
  fresh.Quotes({"MSFT"});
  fresh.Quotes({"MSFT"});
  EXPECT_EQ(upstream_.Hits("yahoo", "MSFT"), 3);
}

TEST_F(GatewayTest, ConcurrentRequestsShareOneFetchPerSymbol) {
  upstream_.SetLatencyMs(50);
  Gateway& g = Open({"yahoo"});
  std::vector<std::string> symbols;
  for (int i = 0; i < 30; ++i) symbols.push_back("S" + std::to_string(i));
  std::vector<std::thread> clients;
  std::atomic<int> answered{0};
  for (int c = 0; c < 20; ++c) {
    clients.emplace_back([&] {
      auto quotes = g.Quotes(symbols);
      if (std::all_of(quotes.begin(), quotes.end(), [](const auto& q) { return q.has_value(); })) ++answered;
    });
  }
  for (std::thread& t : clients) t.join();
  EXPECT_EQ(answered, 20);
  EXPECT_EQ(upstream_.Hits("yahoo"), 30);
}

TEST_F(GatewayTest, ASymbolUnknownToTheFirstSourceComesFromTheSecond) {
  options_.quote_ttl_ms = 0;
  upstream_.Stage("yahoo", "AAPL", fake::Fault::kUnknown);
  Open({"yahoo", "twelvedata"});
  auto q = One("AAPL");
  ASSERT_TRUE(q);
  EXPECT_EQ(q->source, "twelvedata");
  EXPECT_EQ(q->quote.price, 230.91);
  // The first source's answer is remembered: the next refresh goes straight to the second.
  One("AAPL");
  EXPECT_EQ(upstream_.Hits("yahoo", "AAPL"), 1);
  EXPECT_EQ(upstream_.Hits("twelvedata", "AAPL"), 2);
  EXPECT_EQ(StatusOf("AAPL").last_error, "");
  EXPECT_FALSE(One("NOSUCH1").has_value());
  EXPECT_EQ(StatusOf("NOSUCH1").last_error, "twelvedata: unknown symbol");
}

TEST_F(GatewayTest, TooManyRequestsWithRetryAfter) {
  options_.quote_ttl_ms = 0;
  upstream_.Stage("yahoo", "*", fake::Fault::kTooMany, 120);
  Gateway& g = Open({"yahoo", "twelvedata"});
  auto q = g.Quotes({"AAPL"})[0];
  ASSERT_TRUE(q);
  EXPECT_EQ(q->source, "twelvedata");
  SourceStatus yahoo = SourceOf("yahoo");
  EXPECT_GE(yahoo.backoff_until_ms - gateway_->Status().now_ms, 110 * 1000);
  EXPECT_LE(yahoo.backoff_until_ms - gateway_->Status().now_ms, 120 * 1000);
  EXPECT_NE(yahoo.last_error.find("429"), std::string::npos);
  // While it backs off, the first source is not asked.
  EXPECT_TRUE(One("MSFT").has_value());
  EXPECT_EQ(upstream_.Hits("yahoo"), 1);
  EXPECT_EQ(StatusOf("MSFT").source, "twelvedata");
}

TEST_F(GatewayTest, ALimitNoteInA200BacksOffTheSource) {
  upstream_.Stage("twelvedata", "*", fake::Fault::kLimitNote);
  Gateway& g = Open({"twelvedata", "yahoo"});
  auto q = g.Quotes({"MSFT"})[0];
  ASSERT_TRUE(q);
  EXPECT_EQ(q->source, "yahoo");
  SourceStatus td = SourceOf("twelvedata");
  EXPECT_GT(td.backoff_until_ms, 0);
  EXPECT_EQ(td.failures, 1);
  EXPECT_NE(td.last_error.find("run out of API credits"), std::string::npos) << td.last_error;
}

// Each fault of the only source: no value for a symbol never fetched, the last known value
// for one fetched before, the error in the status, and back-off for the service-level faults.
TEST_F(GatewayTest, FaultsKeepTheLastKnownValue) {
  struct Case {
    fake::Fault fault;
    const char* error;
    bool backs_off;
  } cases[] = {
      {fake::Fault::kTooMany, "HTTP 429", true},
      {fake::Fault::kHtml, "HTML page", true},
      {fake::Fault::kServerError, "HTTP 503", true},
      {fake::Fault::kMalformed, "malformed JSON", true},
      {fake::Fault::kHuge, "larger than", true},
      {fake::Fault::kRedirectLoop, "redirects", true},
  };
  options_.quote_ttl_ms = 0;
  for (const Case& c : cases) {
    upstream_.ClearFaults();
    Gateway& g = Open({"yahoo"});
    ASSERT_TRUE(One("MSFT"));
    upstream_.Stage("yahoo", "*", c.fault);
    auto answer = g.Quotes({"MSFT", "IBM"});
    ASSERT_TRUE(answer[0]) << c.error;
    EXPECT_EQ(answer[0]->quote.price, 447.62) << c.error;
    EXPECT_TRUE(answer[0]->stale) << c.error;
    EXPECT_NE(StatusOf("MSFT").last_error.find(c.error), std::string::npos)
        << c.error << ": " << StatusOf("MSFT").last_error;
    EXPECT_EQ(SourceOf("yahoo").backoff_until_ms > 0, c.backs_off) << c.error;
    EXPECT_FALSE(answer[1]) << c.error;
  }
}

// The stand-in never answers nor closes the connection; only the answer bound ends the wait.
TEST_F(GatewayTest, AStalledServiceDoesNotHoldTheAnswer) {
  options_.answer_within_ms = 300;
  options_.http.total_timeout_ms = 3600 * 1000;
  upstream_.Stage("yahoo", "*", fake::Fault::kStall);
  Gateway& g = Open({"yahoo"});
  auto answer = g.Quotes({"MSFT", "IBM"});
  EXPECT_FALSE(answer[0]);
  EXPECT_FALSE(answer[1]);
  EXPECT_TRUE(StatusOf("MSFT").fetching);
  gateway_.reset();  // ends the stalled transfers
}

// The day's limit holds two symbols back for a day, longer than the answer's bound of an hour:
// the answer does not wait for them (they come with a later refresh), only for the others.
TEST_F(GatewayTest, SymbolsThatThePacingHoldsBackAreNotWaitedFor) {
  options_.answer_within_ms = 3600 * 1000;
  options_.per_day["yahoo"] = 2;
  Gateway& g = Open({"yahoo"});
  auto q = g.Quotes({"MSFT", "VOD.L", "IBM", "AAPL"});
  int with_value = 0;
  for (const auto& v : q) with_value += v.has_value() ? 1 : 0;
  EXPECT_EQ(with_value, 2);
  EXPECT_EQ(upstream_.Hits("yahoo"), 2);
  EXPECT_EQ(SourceOf("yahoo").queued, 2u);
}

TEST_F(GatewayTest, ARestartServesTheLastKnownValuesOffline) {
  char folder[] = "/tmp/tnv-gateway-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  options_.cache_path = std::string(folder) + "/gateway.sqlite3";
  Open({"yahoo"});
  ASSERT_TRUE(One("MSFT"));
  ASSERT_EQ(gateway_->History("MSFT", 20251201, 20251231).kind, HistoryAnswer::kCsv);
  gateway_.reset();
  int hits = upstream_.Hits("yahoo");

  options_.offline = true;
  Gateway& g = Open({"yahoo"});
  auto q = g.Quotes({"MSFT", "IBM"});
  ASSERT_TRUE(q[0]);
  EXPECT_EQ(q[0]->quote.price, 447.62);
  EXPECT_EQ(q[0]->quote.name, "Microsoft Corporation");
  EXPECT_FALSE(q[1]);
  HistoryAnswer h = g.History("MSFT", 20251201, 20251231);
  EXPECT_EQ(h.kind, HistoryAnswer::kCsv);
  EXPECT_EQ(g.History("MSFT", 20251201, 20251230).kind, HistoryAnswer::kUnavailable);
  EXPECT_EQ(upstream_.Hits("yahoo"), hits);
  gateway_.reset();
  for (const char* f : {"/gateway.sqlite3", "/gateway.sqlite3-wal", "/gateway.sqlite3-shm"}) {
    unlink((std::string(folder) + f).c_str());
  }
  rmdir(folder);
}

TEST_F(GatewayTest, AHistoryIsDownloadedOnceForEveryoneAskingForIt) {
  upstream_.SetLatencyMs(50);
  Gateway& g = Open({"yahoo"});
  std::vector<std::thread> clients;
  std::vector<HistoryAnswer> answers(10);
  for (size_t c = 0; c < answers.size(); ++c) {
    clients.emplace_back([&, c] { answers[c] = g.History("MSFT", 20251208, 20251211); });
  }
  for (std::thread& t : clients) t.join();
  for (const HistoryAnswer& a : answers) {
    ASSERT_EQ(a.kind, HistoryAnswer::kCsv) << a.error;
    EXPECT_EQ(a.csv, kMsftHistory);
  }
  g.History("MSFT", 20251208, 20251211);
  EXPECT_EQ(upstream_.Hits("yahoo"), 1);
  EXPECT_EQ(g.History("NOSUCH", 20251208, 20251211).kind, HistoryAnswer::kUnknown);
}

// Fifty requests for one key while its download is held: one request upstream, and every one
// of them gets the download's result, although the cache cannot keep it.
TEST_F(GatewayTest, FiftyWaitersShareOneDownloadAndReceiveItsResult) {
  std::atomic<bool> fail_writes{true};
  options_.make_store = [&] { return std::make_unique<FailingStore>(&fail_writes); };
  options_.answer_within_ms = 3600 * 1000;
  Gateway& g = Open({"yahoo"});
  constexpr int kClients = 50;

  upstream_.Hold();
  std::vector<HistoryAnswer> histories(kClients);
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] { histories[c] = g.History("MSFT", 20251208, 20251211); });
  }
  AwaitHits("yahoo", 1);
  AwaitWaiting(kClients - 1);  // all but the leader, which downloads
  upstream_.Release();
  for (std::thread& t : clients) t.join();
  clients.clear();
  for (const HistoryAnswer& a : histories) {
    EXPECT_EQ(a.kind, HistoryAnswer::kCsv) << a.error;
    EXPECT_EQ(a.csv, kMsftHistory);
  }
  EXPECT_EQ(upstream_.Hits("yahoo"), 1);

  upstream_.Hold();
  std::vector<std::optional<CachedQuote>> quotes(kClients);
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] { quotes[c] = g.Quotes({"MSFT"})[0]; });
  }
  AwaitHits("yahoo", 2);
  AwaitWaiting(kClients);  // every request; a lane's worker downloads
  upstream_.Release();
  for (std::thread& t : clients) t.join();
  for (const auto& q : quotes) {
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(q->quote.price, 447.62);
  }
  EXPECT_EQ(upstream_.Hits("yahoo", "MSFT"), 2);
}

// The download goes on, held by the service, past a second request's bound: that request
// says so, and the download still serves the first.
TEST_F(GatewayTest, AWaiterPastItsBoundIsToldTheDownloadGoesOn) {
  options_.history_within_ms = 200;
  Gateway& g = Open({"yahoo"});
  upstream_.Hold();
  HistoryAnswer led;
  std::thread leader([&] { led = g.History("MSFT", 20251208, 20251211); });
  AwaitHits("yahoo", 1);
  HistoryAnswer late = g.History("MSFT", 20251208, 20251211);
  EXPECT_EQ(late.kind, HistoryAnswer::kUnavailable);
  EXPECT_EQ(late.error, "its download is still on its way");
  upstream_.Release();
  leader.join();
  EXPECT_EQ(led.kind, HistoryAnswer::kCsv);
  EXPECT_EQ(led.csv, kMsftHistory);
}

// TTLs, back-off and the unknown-symbol memory follow the steady clock alone: a step of the
// wall clock, forwards or back, neither expires nor stalls them; the wall clock dates what
// is shown.
TEST_F(GatewayTest, AClockStepChangesNothing) {
  ManualClock clock;
  options_.clock = &clock;
  upstream_.Stage("yahoo", "IBM", fake::Fault::kTooMany, 120);
  Gateway& g = Open({"yahoo"});
  ASSERT_TRUE(One("MSFT"));
  EXPECT_EQ(StatusOf("MSFT").fetched_ms, 1765500000000);
  ASSERT_EQ(g.History("MSFT", 20251208, 20251211).kind, HistoryAnswer::kCsv);
  EXPECT_FALSE(One("IBM"));  // backs off yahoo for 120 s
  EXPECT_EQ(SourceOf("yahoo").backoff_until_ms, 1765500000000 + 120 * 1000);
  const int hits = upstream_.Hits("yahoo");

  for (int64_t step : {24LL * 3600 * 1000, -48LL * 3600 * 1000}) {
    clock.wall += step;
    auto q = One("MSFT");
    ASSERT_TRUE(q);
    EXPECT_FALSE(q->stale) << step;
    EXPECT_EQ(g.History("MSFT", 20251208, 20251211).kind, HistoryAnswer::kCsv);
    EXPECT_FALSE(One("IBM"));
    EXPECT_EQ(upstream_.Hits("yahoo"), hits) << step;
  }
  EXPECT_NE(g.Reason("IBM").find("(retrying in 120 s)"), std::string::npos) << g.Reason("IBM");

  // The steady clock moves: the back-off ends and the quote's TTL runs out.
  upstream_.ClearFaults();
  clock.steady += 121 * 1000;
  auto q = g.Quotes({"MSFT", "IBM"});
  ASSERT_TRUE(q[0] && q[1]);
  EXPECT_EQ(upstream_.Hits("yahoo", "MSFT"), 3);  // a quote, a history, a quote
  EXPECT_EQ(StatusOf("MSFT").fetched_ms, clock.wall.load());
  EXPECT_EQ(g.History("MSFT", 20251208, 20251211).kind, HistoryAnswer::kCsv);
  EXPECT_EQ(upstream_.Hits("yahoo", "MSFT"), 3);  // the history's TTL is 12 h
  clock.steady += 12LL * 3600 * 1000;
  EXPECT_EQ(g.History("MSFT", 20251208, 20251211).kind, HistoryAnswer::kCsv);
  EXPECT_EQ(upstream_.Hits("yahoo", "MSFT"), 4);
}

// Weekly and monthly bars, dividends and splits from the chart service; a source that gives
// no such series (Twelve Data here) is passed over.
TEST_F(GatewayTest, HistorySeriesFromTheChartService) {
  struct Case {
    Series series;
    int32_t first, last;
    const char* csv;
  } cases[] = {
      {Series::kWeekly, 20251117, 20251211,
       "Date,Open,High,Low,Close,Volume,Adj Close\n"
       "2025-12-08,440.50,449.10,439.80,447.62,81576100,447.62\n"
       "2025-12-01,436.40,442.90,433.00,440.10,101234500,439.50\n"
       "2025-11-24,431.00,438.20,428.90,435.90,87654300,435.30\n"
       "2025-11-17,425.10,433.80,421.70,430.55,98765400,429.90\n"},
      {Series::kMonthly, 20250901, 20251211,
       "Date,Open,High,Low,Close,Volume,Adj Close\n"
       "2025-12-01,436.40,449.10,433.00,447.62,182810600,447.62\n"
       "2025-11-03,423.50,439.90,419.20,436.00,405432100,435.40\n"
       "2025-10-01,412.80,427.30,409.60,423.10,398765400,421.40\n"
       "2025-09-02,401.20,415.00,398.10,412.30,412345600,410.50\n"},
      {Series::kDividends, 20250101, 20251211,
       "Date,Dividends\n2025-11-20,0.91\n2025-08-21,0.91\n2025-05-15,0.83\n2025-02-20,0.83\n"},
      {Series::kSplits, 20000101, 20251211, "Date,Stock Splits\n2025-06-12,3:2\n2003-02-18,2:1\n"},
      {Series::kSplits, 20250701, 20251211, "Date,Stock Splits\n"},
  };
  Gateway& g = Open({"twelvedata", "yahoo"});
  for (const Case& c : cases) {
    HistoryAnswer a = g.History("MSFT", c.first, c.last, c.series);
    EXPECT_EQ(a.kind, HistoryAnswer::kCsv) << SeriesName(c.series) << ": " << a.error;
    EXPECT_EQ(a.csv, c.csv) << SeriesName(c.series);
  }
  EXPECT_EQ(upstream_.Hits("twelvedata"), 0);
  EXPECT_EQ(g.History("NOSUCH", 20250101, 20251211, Series::kDividends).kind, HistoryAnswer::kUnknown);
  EXPECT_EQ(Open({"ecb"}).History("EURUSD=X", 20250101, 20251211, Series::kDividends).kind,
            HistoryAnswer::kUnknown);
}

TEST_F(GatewayTest, HistoryFailsOverAndKeepsAStaleCopy) {
  options_.history_ttl_ms = 0;
  Gateway& g = Open({"yahoo", "twelvedata"});
  ASSERT_EQ(g.History("AAPL", 20251209, 20251211).kind, HistoryAnswer::kCsv);
  upstream_.Stage("yahoo", "*", fake::Fault::kTooMany);
  HistoryAnswer fromSecond = g.History("AAPL", 20251209, 20251211);
  ASSERT_EQ(fromSecond.kind, HistoryAnswer::kCsv);
  EXPECT_NE(fromSecond.csv.find("2025-12-09,227.00,227.75,224.10,226.02,44120800,N/A"), std::string::npos)
      << fromSecond.csv;
  upstream_.Stage("twelvedata", "*", fake::Fault::kServerError);
  HistoryAnswer stale = g.History("AAPL", 20251209, 20251211);
  EXPECT_EQ(stale.kind, HistoryAnswer::kCsv);
  EXPECT_TRUE(stale.stale);
  EXPECT_EQ(stale.csv, fromSecond.csv);
}

TEST_F(GatewayTest, TheEcbAnswersEveryPairFromOneFile) {
  Gateway& g = Open({"ecb"});
  auto q = g.Quotes({"EURUSD=X", "USDJPY=X", "EURNOK=X"});
  ASSERT_TRUE(q[0] && q[1]);
  EXPECT_EQ(q[0]->quote.price, 1.0921);
  EXPECT_EQ(q[0]->source, "ecb");
  EXPECT_EQ(q[1]->quote.currency, "JPY");
  EXPECT_FALSE(q[2]);
  EXPECT_EQ(upstream_.Hits("ecb"), 1);
  HistoryAnswer h = g.History("EURUSD=X", 20251209, 20251211);
  ASSERT_EQ(h.kind, HistoryAnswer::kCsv) << h.error;
  EXPECT_EQ(h.csv,
            "Date,Open,High,Low,Close,Volume,Adj Close\n"
            "2025-12-11,1.0921,1.0921,1.0921,1.0921,N/A,1.0921\n"
            "2025-12-10,1.0888,1.0888,1.0888,1.0888,N/A,1.0888\n"
            "2025-12-09,1.0902,1.0902,1.0902,1.0902,N/A,1.0902\n");
}

TEST_F(GatewayTest, TheKeyTravelsInAHeaderAndIsNeverShown) {
  options_.verbose = true;
  testing::internal::CaptureStderr();
  Gateway& g = Open({"twelvedata"});
  auto q = g.Quotes({"AAPL", "SAP.DE"});
  std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(q[0] && q[1]);
  EXPECT_EQ(q[1]->quote.currency, "EUR");
  EXPECT_EQ(upstream_.Hits("twelvedata"), 1);  // one request for both
  EXPECT_EQ(upstream_.LastAuthorization(), std::string("apikey ") + kKey);
  EXPECT_NE(log.find("twelvedata GET"), std::string::npos) << log;
  EXPECT_EQ(log.find(kKey), std::string::npos) << log;
  std::string status = StatusJson(g.Status());
  EXPECT_EQ(status.find(kKey), std::string::npos);
  nlohmann::json doc = nlohmann::json::parse(status);
  EXPECT_EQ(doc["sources"][0]["name"], "twelvedata");
  EXPECT_EQ(doc["sources"][0]["requests"], 1);
  EXPECT_EQ(doc["symbols"][0]["symbol"], "AAPL");
  EXPECT_EQ(doc["symbols"][0]["source"], "twelvedata");
  EXPECT_EQ(doc["symbols"][0]["stale"], false);
}

TEST_F(GatewayTest, ASourceWithoutItsKeyDoesNotStart) {
  options_.keys.clear();
  options_.sources = {"yahoo", "twelvedata"};
  std::string error;
  EXPECT_EQ(Gateway::Start(options_, MakeSource, &error), nullptr);
  EXPECT_NE(error.find("TWELVEDATA_API_KEY"), std::string::npos) << error;
  options_.sources = {"bloomberg"};
  EXPECT_EQ(Gateway::Start(options_, MakeSource, &error), nullptr);
  EXPECT_NE(error.find("bloomberg"), std::string::npos) << error;
}

TEST_F(GatewayTest, ASymbolWithoutAValueCarriesTheRealReason) {
  options_.base_urls["yahoo"] = "http://127.0.0.1:1";  // nothing listens there
  Gateway& g = Open({"yahoo", "ecb"});
  EXPECT_EQ(g.Reason("MSFT"), "not asked for yet");
  EXPECT_FALSE(One("MSFT").has_value());
  std::string reason = g.Reason("MSFT");
  EXPECT_EQ(reason.rfind("yahoo: ", 0), 0u) << reason;
  EXPECT_NE(reason.find("127.0.0.1"), std::string::npos) << reason;
  EXPECT_NE(reason.find("(retrying in "), std::string::npos) << reason;

  options_.base_urls["yahoo"] = upstream_.Url("yahoo");
  Gateway& ok = Open({"yahoo"});
  EXPECT_TRUE(One("MSFT").has_value());
  EXPECT_EQ(ok.Reason("MSFT"), "");
  EXPECT_FALSE(One("NOSUCH2").has_value());
  EXPECT_EQ(ok.Reason("NOSUCH2"), "unknown to every source (yahoo)");
  EXPECT_EQ(Open({"ecb"}).Reason("MSFT"), "no source of this server has a form for the symbol");

  options_.offline = true;
  Gateway& offline = Open({"yahoo"});
  EXPECT_FALSE(One("IBM").has_value());
  EXPECT_EQ(offline.Reason("IBM"), "offline, and not in the cache");
}

TEST_F(GatewayTest, AStreamOfDistinctSymbolsKeepsMemoryBounded) {
  char folder[] = "/tmp/tnv-gateway-bound-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  options_.cache_path = std::string(folder) + "/gateway.sqlite3";
  options_.max_symbols = 20;
  Gateway& g = Open({"yahoo"});
  ASSERT_TRUE(One("MSFT").has_value());
  for (int i = 0; i < 200; ++i) g.Quotes({"S" + std::to_string(i)});
  EXPECT_LE(g.Status().symbols.size(), 20u);
  // A forgotten symbol's last value comes back from the cache file, without a download.
  int before = upstream_.Hits("yahoo", "MSFT");
  auto again = One("MSFT");
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->quote.price, 447.62);
  EXPECT_EQ(upstream_.Hits("yahoo", "MSFT"), before);
  gateway_.reset();
  std::string remove = std::string("rm -rf ") + folder;
  EXPECT_EQ(system(remove.c_str()), 0);
}

}  // namespace
}  // namespace gateway
