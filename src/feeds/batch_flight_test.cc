#include "feeds/batch_flight.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "feeds/quote_feed.h"
#include "env/file_text.h"
#include "env/scripted_http.h"
#include "store/symbol_table.h"
#include "support/log.h"
#include "support/settings_store.h"
#include "web/fetch.h"

namespace tnv {
namespace {

TEST(BatchesInFlightTest, StoredTextGivesTheNumberInFlight) {
  struct Case {
    const char* stored;  // nullptr: no value
    int32_t expected;
  } cases[] = {
      {nullptr, kDefaultBatchesInFlight},
      {"1", 1},
      {"6", 6},
      {"8", 8},
      {"08", 8},
      {"0", 1},
      {"9", 8},
      {"999999999999", 8},
      {"99999999999999999999", kDefaultBatchesInFlight},  // longer than any number of batches
      {"", kDefaultBatchesInFlight},
      {"-3", kDefaultBatchesInFlight},
      {" 2", kDefaultBatchesInFlight},
      {"2x", kDefaultBatchesInFlight},
  };
  for (const Case& c : cases) {
    Script script;
    if (c.stored != nullptr) {
      script.values[kBatchesInFlightValue] = std::string(c.stored) + std::string(1, '\0');
    }
    ScriptedEnv env(&script);
    CSettingsStore settings(&env);
    EXPECT_EQ(BatchesInFlight(settings), c.expected) << (c.stored ? c.stored : "(none)");
  }
}

// The log of a refresh of 100 symbols (4 batches) at logging level 3, and the last URL asked.
std::string RefreshLog(const char* in_flight, std::string* last_url) {
  Script script;
  script.body = "S0,1.25\r\nS99,2.5\r\n";
  script.piece = 7;  // several reads, each with its trace lines
  script.values[kBatchesInFlightValue] = std::string(in_flight) + std::string(1, '\0');
  ScriptedEnv env(&script);
  CLog log(&env);
  log.SetLogLevel(3);
  CSettingsStore settings(&env);
  CFetcher fetcher(&env, &log);
  CSymbolTable table(&env);
  std::string symbols;
  for (int i = 0; i < 100; ++i) symbols += "S" + std::to_string(i) + ",";
  table.ParseSymbolList(symbols.c_str());
  CQuoteFeed feed(&settings, &fetcher, &table);

  char dir[256];
  env.TempDirectory(dir, sizeof(dir));
  const std::string path = std::string(dir) + "/Tarnavo.log";
  remove(path.c_str());
  EXPECT_TRUE(feed.RefreshQuotes());
  // One session kept for each batch in flight.
  EXPECT_EQ(script.sessions, static_cast<uint32_t>(atoi(in_flight)));
  *last_url = script.last_url;
  std::string written = ReadAllOf(path);
  remove(path.c_str());
  return written;
}

// Where no thread can be started, the batches of a pass run one after the other on the
// caller's thread, and their entries still reach the log whole and in batch order.
TEST(BatchFlightTest, WithoutThreadsBatchesRunOnTheCallerAndLogInOrder) {
  std::string url_one, url_four;
  const std::string one = RefreshLog("1", &url_one);
  const std::string four = RefreshLog("4", &url_four);
  EXPECT_EQ(four, one);
  EXPECT_EQ(url_four, url_one);
  size_t rp1 = 0;
  for (size_t at = one.find("Debug:RP1"); at != std::string::npos; at = one.find("Debug:RP1", at + 1)) {
    ++rp1;
  }
  EXPECT_EQ(rp1, 4u);
}

}  // namespace
}  // namespace tnv
