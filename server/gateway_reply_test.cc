#include "server/gateway_reply.h"
#include "server/gateway/sources/registry.h"

#include <gtest/gtest.h>

#include <thread>

#include <nlohmann/json.hpp>

#include "server/gateway/quote_text.h"
#include "fake_upstream/fake_upstream.h"

namespace serve {
namespace {

class GatewayReplyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(upstream_.Start());
    gateway::GatewayOptions options;
    options.sources = {"yahoo"};
    options.base_urls["yahoo"] = upstream_.Url("yahoo");
    options.cache_path = ":memory:";
    std::string error;
    gateway_ = gateway::Gateway::Start(options, gateway::MakeSource, &error);
    ASSERT_NE(gateway_, nullptr) << error;
  }

  static QuoteRequest Request(const std::string& tags, std::vector<std::string> symbols) {
    QuoteRequest r;
    std::string error;
    EXPECT_TRUE(ParseTagList(tags, &r.tags, &error)) << error;
    r.symbols = std::move(symbols);
    return r;
  }

  fake::FakeUpstream upstream_;
  std::unique_ptr<gateway::Gateway> gateway_;
  LineCache lines_;
};

TEST_F(GatewayReplyTest, LinesInTheQuoteServicesForm) {
  QuoteRequest r = Request("sl1c1pm2vd1t1c4xn", {"MSFT", "VOD.L", "NOSUCH"});
  EXPECT_EQ(GatewayQuoteReply(r, *gateway_, FilePlace::kNone, {}, &lines_),
            "\"MSFT\",447.62,+2.61,445.01,\"441.50 - 449.10\",21587300,\"12/11/2025\",\"4:00pm\","
            "\"USD\",\"NasdaqGS\",\"Microsoft Corporati\"\r\n"
            "\"VOD.L\",71.48,+0.46,71.02,\"70.86 - 72.10\",48234110,\"12/11/2025\",\"3:30pm\","
            "\"GBp\",\"LSE\",\"VODAFONE GROUP PLC\"\r\n"
            "\"NOSUCH\",N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A,N/A\r\n");
}

// With a session, a US share's trend from the spark service; the quote is answered when the
// spark service fails, with "N/A" for the trend.
TEST_F(GatewayReplyTest, TheTrendOfAShare) {
  upstream_.OfferYahooSession(true);
  // The first answer has the price; the trend follows as soon as the spark service answered.
  EXPECT_EQ(GatewayQuoteReply(Request("sl1", {"MSFT"}), *gateway_, FilePlace::kNone, {}, &lines_),
            "\"MSFT\",447.62\r\n");
  while (gateway_->Quotes({"MSFT"})[0]->quote.trend.empty()) std::this_thread::yield();
  EXPECT_EQ(GatewayQuoteReply(Request("sl1t7", {"MSFT"}), *gateway_, FilePlace::kNone, {}, &lines_),
            "\"MSFT\",447.62,\"+-=+++\"\r\n");
  upstream_.Stage("yahoo_spark", "*", fake::Fault::kServerError);
  std::string ibm = GatewayQuoteReply(Request("sl1t7", {"IBM"}), *gateway_, FilePlace::kNone, {}, &lines_);
  EXPECT_EQ(ibm, "\"IBM\"," + gateway::FitNumber(gateway_->Quotes({"IBM"})[0]->quote.price, 2, 9) + ",N/A\r\n");
}

TEST_F(GatewayReplyTest, TheDataFolderFirstOrLast) {
  QuoteRequest r = Request("sl1", {"MSFT", "NOSUCH", "IBM"});
  std::map<std::string, std::string> file = {{"MSFT", "\"MSFT\",1.00\r\n"}, {"NOSUCH", "\"NOSUCH\",2.00\r\n"}};
  EXPECT_EQ(GatewayQuoteReply(r, *gateway_, FilePlace::kFirst, file, &lines_),
            "\"MSFT\",1.00\r\n\"NOSUCH\",2.00\r\n\"IBM\"," +
                gateway::FitNumber(gateway_->Quotes({"IBM"})[0]->quote.price, 2, 9) + "\r\n");
  EXPECT_EQ(upstream_.Hits("yahoo", "MSFT"), 0);
  std::string later = GatewayQuoteReply(r, *gateway_, FilePlace::kLater, file, &lines_);
  EXPECT_EQ(later.substr(0, later.find('\n') + 1), "\"MSFT\",447.62\r\n");
  EXPECT_NE(later.find("\"NOSUCH\",2.00\r\n"), std::string::npos);
}

TEST_F(GatewayReplyTest, HistoryRepliesAndTheirStatuses) {
  HistoryRequest r{"MSFT", 20251208, 20251211};
  HistoryReplyText ok = GatewayHistoryReply(r, *gateway_, FilePlace::kNone, "");
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body.substr(0, ok.body.find('\n', 50)),
            "Date,Open,High,Low,Close,Volume,Adj Close\n2025-12-11,442.30,449.10,441.50,447.62,21587300,447.62");
  EXPECT_EQ(GatewayHistoryReply(r, *gateway_, FilePlace::kFirst, "Date\n").body, "Date\n");

  HistoryReplyText unknown = GatewayHistoryReply({"NOSUCH", 20251208, 20251211}, *gateway_, FilePlace::kNone, "");
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.body, "unknown symbol NOSUCH\n");
  EXPECT_EQ(GatewayHistoryReply({"NOSUCH", 20251208, 20251211}, *gateway_, FilePlace::kLater, "Date\n").body,
            "Date\n");

  upstream_.Stage("yahoo", "*", fake::Fault::kServerError);
  HistoryReplyText down = GatewayHistoryReply({"IBM", 20251208, 20251211}, *gateway_, FilePlace::kNone, "");
  EXPECT_EQ(down.status, 503);
  EXPECT_EQ(down.body, "no history for IBM now: yahoo: HTTP 503\n");
}

TEST_F(GatewayReplyTest, StatusListsTheServicesAndTheDataFolder) {
  gateway_->Quotes({"MSFT"});
  MarketData data;
  data.securities.resize(1);
  data.securities[0].company.symbol = "IBM";
  data.securities[0].live.date = 20251211;
  nlohmann::json doc = nlohmann::json::parse(StatusReply(gateway_.get(), &data));
  ASSERT_EQ(doc["sources"].size(), 2u);
  EXPECT_EQ(doc["sources"][0]["name"], "file");
  EXPECT_EQ(doc["sources"][1]["name"], "yahoo");
  EXPECT_EQ(doc["sources"][1]["requests"], 2);  // the cookie page (none given), then the chart
  EXPECT_EQ(doc["symbols"][0]["symbol"], "MSFT");
  EXPECT_EQ(doc["symbols"][1]["source"], "file");
  std::string page = GatewayManagerSection(gateway_->Status());
  EXPECT_NE(page.find("<td>MSFT</td><td>447.62</td><td>USD</td><td>yahoo</td>"), std::string::npos) << page;
}

// The state of one symbol, from a gateway state made here (its clock at 100 s).
TEST(SymbolStatusTest, EachItemOnALineOfItsOwn) {
  gateway::GatewayStatus status;
  status.now_ms = 100000;
  auto symbol = [](const char* name, bool value, int64_t fetched_ms, bool stale, const char* error) {
    gateway::SymbolStatus s;
    s.symbol = name;
    s.source = value ? "yahoo" : "";
    s.has_value = value;
    s.fetched_ms = fetched_ms;
    s.stale = stale;
    s.last_error = error;
    return s;
  };
  status.symbols = {symbol("IBM", true, 88500, false, ""),
                    symbol("MSFT", true, 25000, true, "yahoo: HTTP 429 <too many>"),
                    symbol("NOSUCH", false, 0, true, "yahoo: unknown symbol")};
  struct Case {
    const char* symbol;
    const gateway::GatewayStatus* status;
    FilePlace file;
    bool in_file;
    const char* reason;
    const char* items;  // source|age|stale|error
  } cases[] = {
      {"IBM", &status, FilePlace::kNone, false, "", "yahoo|11|0|"},
      {"MSFT", &status, FilePlace::kNone, false, "", "yahoo|75|1|yahoo: HTTP 429  too many "},
      {"NOSUCH", &status, FilePlace::kNone, false, "unknown to every source (yahoo)",
       "||1|unknown to every source (yahoo)"},
      {"NOSUCH", &status, FilePlace::kNone, false, "", "||1|yahoo: unknown symbol"},
      {"ZZZ", &status, FilePlace::kNone, false, "", "||1|no value yet"},
      // the data folder: first, after the services (which have nothing, or a value), alone
      {"IBM", &status, FilePlace::kFirst, true, "", "file|0|0|"},
      {"NOSUCH", &status, FilePlace::kLater, true, "", "file|0|0|"},
      {"MSFT", &status, FilePlace::kLater, true, "", "yahoo|75|1|yahoo: HTTP 429  too many "},
      {"IBM", nullptr, FilePlace::kFirst, true, "", "file|0|0|"},
      {"NOPE", nullptr, FilePlace::kFirst, false, "not in the data folder", "||1|not in the data folder"},
  };
  for (const Case& c : cases) {
    std::string page = SymbolStatusPage(c.symbol, StateOf(c.symbol, c.status, c.file, c.in_file, c.reason));
    std::string items;
    const char* separator = "";
    for (const char* id : {"source", "age", "stale", "error"}) {
      std::string open = std::string("\n<p id=\"tnv-") + id + "\">";
      size_t at = page.find(open);
      ASSERT_NE(at, std::string::npos) << page;
      at += open.size();
      size_t end = page.find("</p>\n", at);
      ASSERT_NE(end, std::string::npos) << page;
      items += separator + page.substr(at, end - at);
      separator = "|";
    }
    EXPECT_EQ(items, c.items) << c.symbol << ": " << page;
  }
}

}  // namespace
}  // namespace serve
