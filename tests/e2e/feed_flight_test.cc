// A refresh with several quote batches in flight gives what the one-at-a-time refresh gives,
// against a quote service that answers after random delays, so in a random order: the same
// table, cache file, log and requests, also when a batch fails (then at most N - 1 later
// batches are requested besides). Its connections are reused, and no thread of it outlives the
// call.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <dirent.h>
#endif

#include "helpers/feed_setup.h"

namespace {

constexpr const char* kInFlightValue = "BATCHESINFLIGHT";
constexpr int kSymbols = 5000;

// The symbols S<from> to S<to - 1>, each followed by a comma.
std::string Symbols(int from, int to) {
  std::string list;
  for (int i = from; i < to; ++i) list += "S" + std::to_string(i) + ",";
  return list;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What a caller can observe after a refresh.
struct Outcome {
  std::string cache;                  // TNVCache.tmp
  std::string log;                    // Tarnavo.log, at logging level 1
  std::string table;                  // LastPrice and Volume, through the library
  std::string message;                // function 0
  std::vector<std::string> requests;  // the quote requests' targets, sorted
};

class FeedFlightTest : public e2e::FeedTest {
 protected:
  // One load of the library with in_flight stored: a first refresh of `first` with the tags
  // "sl1" (the cache switched on, so a complete pass saves the table), then a second of
  // `second` with the tags "sl1v"; both against the service that answers in random order.
  Outcome Run(const std::string& in_flight, const std::string& first, const std::string& second) {
    lib_.Unload();
    e2e::ClearStoredValues();
    e2e::HttpGet("/_reset");
    e2e::RemoveFile("TNVCache.tmp");
    e2e::RemoveFile(e2e::LogPath());
    e2e::PutStoredString(kInFlightValue, in_flight);
    e2e::StoreQuoteSource(e2e::QuoteUrl("sl1", "/qj"));
    e2e::StoreSettingsQuery("f8=1&f9=1");
    lib_.Load();
    lib_.Call(1, first.c_str());
    e2e::StoreQuoteSource(e2e::QuoteUrl("sl1v", "/qj"));
    lib_.Call(1, second.c_str());

    Outcome outcome;
    outcome.cache = e2e::ReadFile("TNVCache.tmp");
    outcome.log = e2e::ReadFile(e2e::LogPath());
    // The first and the last symbol of every batch.
    for (int i = 0; i < kSymbols; i += (i % 30 == 0 ? 29 : 1)) {
      const std::string symbol = "S" + std::to_string(i);
      outcome.table += Field(2, symbol.c_str()) + "|" + Field(7, symbol.c_str()) + "\n";
    }
    outcome.table += Field(2, "ZFAIL") + "|" + lib_.Call(-12, nullptr).text;
    outcome.message = lib_.Call(0, nullptr).text;
    outcome.requests = Lines(e2e::HttpGet("/_requests?path=/qj"));
    return outcome;
  }
};

TEST_F(FeedFlightTest, CompletePassesGiveTheSameTableCacheLogAndRequests) {
  const std::string all = Symbols(0, kSymbols);
  const Outcome one = Run("1", all, "");
  ASSERT_EQ(one.requests.size(), 2u * 167);
  ASSERT_EQ(one.cache.size(), 2800000u);
  EXPECT_EQ(one.table.find("|\n"), std::string::npos) << "every symbol has its volume";
  for (const char* in_flight : {"2", "8"}) {
    const Outcome many = Run(in_flight, all, "");
    EXPECT_TRUE(many.cache == one.cache) << in_flight;
    EXPECT_TRUE(many.log == one.log) << in_flight;
    EXPECT_TRUE(many.table == one.table) << in_flight;
    EXPECT_EQ(many.message, one.message) << in_flight;
    EXPECT_TRUE(many.requests == one.requests) << in_flight;
  }
}

// The pass fails at batch k of 167: the first refresh saved batches 0 to k - 1, the second puts
// ZFAIL first into batch k. Both ways restore the saved table and log the same batches; the
// batches in flight beyond k are requested at most, and their replies dropped.
TEST_F(FeedFlightTest, FailedBatchEndsThePassAlikeWhereverItFalls) {
  for (int k : {0, 1, 57, 166}) {
    const std::string first = Symbols(0, 30 * k);
    const std::string second = "ZFAIL," + Symbols(30 * k + 1, kSymbols);
    const Outcome one = Run("1", first, second);
    const size_t first_pass = static_cast<size_t>(k);
    ASSERT_EQ(one.requests.size(), first_pass + k + 1) << k;
    for (int in_flight : {3, 8}) {
      const Outcome many = Run(std::to_string(in_flight), first, second);
      EXPECT_TRUE(many.cache == one.cache) << k << " " << in_flight;
      EXPECT_TRUE(many.log == one.log) << k << " " << in_flight;
      EXPECT_TRUE(many.table == one.table) << k << " " << in_flight;
      EXPECT_EQ(many.message, one.message) << k << " " << in_flight;
      EXPECT_TRUE(std::includes(many.requests.begin(), many.requests.end(), one.requests.begin(),
                                one.requests.end()))
          << k << " " << in_flight;
      const size_t later = std::min(in_flight - 1, 166 - k);
      EXPECT_LE(many.requests.size(), one.requests.size() + later) << k << " " << in_flight;
    }
  }
}

// The connections a refresh opens, counted at the service: one per batch in flight at most.
TEST_F(FeedFlightTest, RefreshReusesItsConnections) {
  for (const char* in_flight : {"1", "4", "8"}) {
    lib_.Unload();
    e2e::HttpGet("/_reset");
    e2e::PutStoredString(kInFlightValue, in_flight);
    e2e::StoreQuoteSource(e2e::QuoteUrl("sl1"));
    e2e::StoreSettingsQuery("nohdr=1");
    lib_.Load();
    lib_.Call(1, Symbols(0, kSymbols).c_str());
    EXPECT_EQ(e2e::Hits("/q"), 167) << in_flight;
    const int connections = e2e::Connections("/q");
    EXPECT_GE(connections, 1) << in_flight;
    EXPECT_LE(connections, atoi(in_flight)) << in_flight;
    EXPECT_EQ(Field(2, "S4999"), e2e::Expected("S4999", "l1") + "\r");
  }
}

// The setting is read at every refresh; values outside 1 to 8, or not a number, still refresh
// the whole table.
TEST_F(FeedFlightTest, AnyStoredValueRefreshesTheWholeTable) {
  e2e::StoreQuoteSource(e2e::QuoteUrl("sl1"));
  e2e::StoreSettingsQuery("nohdr=1");
  lib_.Load();
  int expected_hits = 0;
  for (const char* in_flight : {"0", "-3", "9", "1000000000000", "x", "", " 2", "8"}) {
    e2e::PutStoredString(kInFlightValue, in_flight);
    lib_.Call(1, Symbols(0, 100).c_str());
    expected_hits += 4;
    EXPECT_EQ(e2e::Hits("/q"), expected_hits) << in_flight;
    EXPECT_EQ(Field(2, "S99"), e2e::Expected("S99", "l1") + "\r") << in_flight;
  }
}

#if !defined(_WIN32)
int ThreadCount() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
    closedir(dir);
  }
  return count;
}

TEST_F(FeedFlightTest, NoThreadOutlivesTheCall) {
  e2e::PutStoredString(kInFlightValue, "8");
  e2e::StoreQuoteSource(e2e::QuoteUrl("sl1", "/qj"));
  e2e::StoreSettingsQuery("nohdr=1");
  lib_.Load();
  const int before = ThreadCount();
  lib_.Call(1, Symbols(0, 600).c_str());
  EXPECT_EQ(ThreadCount(), before);
  // A pass that fails at its second batch ends with later batches in flight.
  lib_.Unload();
  lib_.Load();
  lib_.Call(1, (Symbols(0, 30) + "ZFAIL," + Symbols(30, 600)).c_str());
  EXPECT_EQ(ThreadCount(), before);
  lib_.Unload();
  lib_.Load();
  lib_.Call(1, "S1");
  EXPECT_EQ(Field(2, "S1"), e2e::Expected("S1", "l1") + "\r");
}
#endif

}  // namespace
