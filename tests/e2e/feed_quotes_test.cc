// The batched quote download through the library: request counts, values by the tag list,
// failed batches with and without the quote cache file, the stored base URL override and
// hostile replies.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "helpers/feed_setup.h"

namespace {

using e2e::Expected;
using e2e::Hits;

constexpr const char* kTags = "sl1c1vnm2c4x";

std::string Symbols(int count, const std::string& prefix = "S") {
  std::string list;
  for (int i = 0; i < count; ++i) list += prefix + std::to_string(i) + ",";
  return list;
}

class FeedQuotesTest : public e2e::FeedTest {
 protected:
  void LoadWith(const std::string& tags, const std::string& settings_query = "nohdr=1") {
    e2e::StoreQuoteSource(e2e::QuoteUrl(tags));
    e2e::StoreSettingsQuery(settings_query);
    lib_.Load();
  }
};

TEST_F(FeedQuotesTest, ThirtyOneSymbolsTakeTwoRequests) {
  LoadWith(kTags);
  EXPECT_EQ(lib_.Call(1, Symbols(31).c_str()).text, "");
  EXPECT_EQ(Hits("/q"), 2);
  EXPECT_EQ(Field(2, "S0"), Expected("S0", "l1"));
  EXPECT_EQ(Field(2, "S30"), Expected("S30", "l1"));
  EXPECT_EQ(Field(3, "S30"), Expected("S30", "c1"));
  EXPECT_EQ(Field(7, "S30"), Expected("S30", "v"));
  EXPECT_EQ(Field(15, "S30"), "Co, S30");  // a quoted comma stays in the value
  EXPECT_EQ(Field(5, "S7"), "L" + std::to_string(fixtures::SymbolNumber("S7")) + " ");
  EXPECT_EQ(Field(4, "S7"), " H" + std::to_string(fixtures::SymbolNumber("S7")));
  EXPECT_EQ(Field(22, "S7"), Expected("S7", "c4", 6));
  EXPECT_EQ(Field(42, "S7"), Expected("S7", "x") + "\r");  // the last column keeps its CR
  EXPECT_EQ(Field(6, "S7"), "");                            // no "o0" in the tag list
  EXPECT_EQ(lib_.Call(0, nullptr).text, "");
}

// Calls from several threads at once, from the first call of a load on: each runs whole, one
// after another, so the initialisation runs once and every answer is the right one.
TEST_F(FeedQuotesTest, CallsFromSeveralThreadsRunOneAfterAnother) {
  LoadWith(kTags);
  constexpr int kThreads = 4;
  constexpr int kRounds = 5;
  const std::string list = Symbols(10);
  std::vector<std::string> wrong[kThreads];
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        if (lib_.Call(1, list.c_str()).text != "") wrong[t].push_back("refresh");
        for (int i = 0; i < 10; ++i) {
          const std::string symbol = "S" + std::to_string(i);
          if (Field(2, symbol.c_str()) != Expected(symbol, "l1")) wrong[t].push_back(symbol);
          if (Field(15, symbol.c_str()) != "Co, " + symbol) wrong[t].push_back(symbol + " name");
        }
        if (lib_.Call(-12, nullptr).text != "10") wrong[t].push_back("count");
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], std::vector<std::string>{}) << t;
  // The first call's settings exchange and one for every refresh.
  EXPECT_EQ(Hits("/settings"), 1 + kThreads * kRounds);
  EXPECT_EQ(Hits("/q"), kThreads * kRounds);
}

// A load after an unload starts as the first load did: the stored quote source is read anew
// and the first call initialises again.
TEST_F(FeedQuotesTest, AReloadStartsAfresh) {
  LoadWith(kTags);
  EXPECT_EQ(lib_.Call(1, "S1").text, "");
  EXPECT_EQ(Hits("/settings"), 2);
  EXPECT_EQ(Hits("/q"), 1);
  lib_.Unload();
  e2e::StoreQuoteSource(e2e::QuoteUrl(kTags, "/q2"));
  lib_.Load();
  EXPECT_EQ(lib_.Call(-12, nullptr).text, "0");
  EXPECT_EQ(Hits("/settings"), 3);  // the first call of this load
  EXPECT_EQ(lib_.Call(1, "S1").text, "");
  EXPECT_EQ(Hits("/q2"), 1);
  EXPECT_EQ(Hits("/q"), 1);
}

TEST_F(FeedQuotesTest, SymbolsAreEscapedInTheRequest) {
  LoadWith(kTags);
  const char* symbols[] = {"MSFT", "BRK.B", "^GSPC", "EURUSD=X", "../../x", "..\\x", "A&f=o",
                           "a#b"};
  std::string list;
  for (const char* symbol : symbols) list += std::string(symbol) + ",";
  lib_.Call(1, list.c_str());
  EXPECT_EQ(Hits("/q"), 1);
  const std::string target = e2e::HttpGet("/_last?path=/q");
  const std::string tail = "&s=MSFT+BRK.B+^GSPC+EURUSD=X+..%2F..%2Fx+..%5Cx+A%26f=o+a%23b";
  ASSERT_GE(target.size(), tail.size());
  EXPECT_EQ(target.substr(target.size() - tail.size()), tail) << target;
  for (const char* symbol : symbols) EXPECT_EQ(Field(2, symbol), Expected(symbol, "l1")) << symbol;
}

TEST_F(FeedQuotesTest, FiveThousandSymbolsTake167Requests) {
  LoadWith(kTags);
  lib_.Call(1, Symbols(5000).c_str());
  EXPECT_EQ(lib_.Call(-12, nullptr).text, "5000");
  EXPECT_EQ(Hits("/q"), 167);
  for (const char* symbol : {"S0", "S29", "S30", "S4979", "S4980", "S4999"}) {
    EXPECT_EQ(Field(2, symbol), Expected(symbol, "l1")) << symbol;
  }
  // A second refresh starts again at slot 0.
  lib_.Call(1, "");
  EXPECT_EQ(Hits("/q"), 334);
}

// One batch in flight: the pass stops at the failed batch. (With more in flight, the batches
// already requested beyond it are dropped: feed_flight_test.cc.)
TEST_F(FeedQuotesTest, FailedSecondBatchWithoutCacheKeepsTheFirstBatch) {
  e2e::PutStoredString("BATCHESINFLIGHT", "1");
  LoadWith(kTags);
  lib_.Call(1, (Symbols(30) + "ZFAIL," + Symbols(40, "T")).c_str());
  EXPECT_EQ(Hits("/q"), 2);  // the third batch is not requested
  EXPECT_EQ(Field(2, "S0"), Expected("S0", "l1"));
  EXPECT_EQ(Field(2, "T5"), "");
  EXPECT_EQ(lib_.Call(-12, nullptr).text, "71");
  EXPECT_FALSE(e2e::FileExists("TNVCache.tmp"));
  lib_.Call(1, "");
  EXPECT_EQ(Hits("/q"), 4);  // the next refresh starts with slot 0 again
}

// The settings reply switches the cache on. A complete pass with the tags "sl1" saves the
// table; a pass with "sl1v" whose second batch fails brings that table back: the volumes of
// the first batch and the symbol added since are gone.
TEST_F(FeedQuotesTest, FailedSecondBatchWithCacheRestoresTheSavedTable) {
  LoadWith("sl1", "f8=1");
  lib_.Call(1, Symbols(30).c_str());
  ASSERT_TRUE(e2e::FileExists("TNVCache.tmp"));
  EXPECT_EQ(e2e::ReadFile("TNVCache.tmp").size(), 2800000u);

  e2e::StoreQuoteSource(e2e::QuoteUrl("sl1v"));
  lib_.Call(1, "ZFAIL");
  EXPECT_EQ(Hits("/q"), 3);
  EXPECT_EQ(lib_.Call(-12, nullptr).text, "30");
  EXPECT_EQ(Field(2, "S0"), Expected("S0", "l1") + "\r");
  EXPECT_EQ(Field(7, "S0"), "");
}

TEST_F(FeedQuotesTest, StoredOverrideTakesEffectAtTheNextRefresh) {
  LoadWith("sl1");
  lib_.Call(1, "MSFT");
  EXPECT_EQ(Hits("/q"), 1);
  e2e::StoreQuoteSource(e2e::QuoteUrl("sv", "/q2"));
  lib_.Call(1, "");
  EXPECT_EQ(Hits("/q"), 1);
  EXPECT_EQ(Hits("/q2"), 1);
  EXPECT_EQ(Field(7, "MSFT"), Expected("MSFT", "v") + "\r");
}

TEST_F(FeedQuotesTest, UnreachableServiceSetsTheLastMessage) {
  e2e::StoreQuoteSource("http://127.0.0.1:1/q?f=sl1&s=");
  e2e::StoreSettingsQuery("nohdr=1");
  lib_.Load();
  lib_.Call(1, "MSFT");
  EXPECT_EQ(lib_.Call(0, nullptr).text, "Server unreachable. Check Internet connection.");
  EXPECT_EQ(Field(2, "MSFT"), "");
}

// Hostile replies are parsed without a write past any field; a normal refresh then works.
TEST_F(FeedQuotesTest, HostileRepliesStayInsideTheFields) {
  // Every field width, within the 125 characters of a stored base URL.
  const std::string all = "sa2c4d1nl1m2t7o0r1j1vxe7";
  LoadWith(all);
  lib_.Call(1, "MSFT");
  ASSERT_EQ(Field(2, "MSFT"), Expected("MSFT", "l1"));
  for (const char* kind : {"ZBADHTML", "ZBADQUOTE", "ZBADNUL", "ZBADLONG", "ZBADWIDE", "ZBADS19"}) {
    lib_.Call(-13, nullptr);
    lib_.Call(1, (std::string("MSFT,IBM,") + kind).c_str());
    for (int32_t number = 2; number <= 42; ++number) {
      for (const char* symbol : {"MSFT", "IBM"}) {
        size_t length = Field(number, symbol).size();
        size_t limit = number == 22 ? 5 : number == 27 ? 1 : (number == 15 || number == 40) ? 19 : 11;
        EXPECT_LE(length, limit) << kind << " function " << number;
      }
    }
    EXPECT_EQ(lib_.Call(-12, nullptr).text, "3") << kind;
  }
  lib_.Call(-13, nullptr);
  lib_.Call(1, "MSFT");
  EXPECT_EQ(Field(2, "MSFT"), Expected("MSFT", "l1"));
  EXPECT_EQ(lib_.Call(-1, nullptr).text, "3.0.0");
}

}  // namespace
