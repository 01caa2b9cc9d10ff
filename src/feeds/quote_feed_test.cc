#include "feeds/quote_feed.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/env.h"
#include "store/symbol_table.h"
#include "support/log.h"
#include "wire/scrambler.h"
#include "support/settings_store.h"
#include "web/fetch.h"
#include "helpers/fresh_settings.h"

namespace tnv {
namespace {

constexpr const char kDesignUrl[] =
    "http://127.0.0.1:16240/q?f=sa0a5a2bb6c1c4d0d1ee7e8e9f6i5j0j1j4kk3l1m2m3m4m5m6m7m8no0o1pp5p6"
    "qrr1r5r6r7s3t1t7t8vxy&s=";

std::string Unscrambled(const char* text) {
  char out[512];
  Unscramble(out, text, sizeof(out));
  out[sizeof(out) - 1] = '\0';
  return out;
}

TEST(QuoteSourceUrlTest, BuiltInUrlUnscramblesToTheServiceUrl) {
  EXPECT_EQ(std::string(kDesignUrl).size(), 115u);
  EXPECT_EQ(Unscrambled(kBuiltInQuoteSourceUrl), kDesignUrl);
  // Its scrambled form, terminator included, fits the 255 characters of a stored override.
  EXPECT_LE(strlen(kBuiltInQuoteSourceUrl), 255u);
}

class QuoteFeedTest : public FreshSettingsTest {
 protected:
  void SetUp() override {
    FreshSettingsTest::SetUp();
    ResetQuoteSourceUrlForTesting();
  }
  void TearDown() override {
    ResetQuoteSourceUrlForTesting();
    FreshSettingsTest::TearDown();
  }

  CLog log_{Env::Default()};
  CSettingsStore settings_{Env::Default()};
  CFetcher fetcher_{Env::Default(), &log_};
  CSymbolTable table_{Env::Default()};
};

TEST_F(QuoteFeedTest, BatchesJoinUpToThirtySymbols) {
  CQuoteFeed feed(&settings_, &fetcher_, &table_);
  std::string list;
  for (int i = 0; i < 31; ++i) list += "S" + std::to_string(i) + ",";
  table_.ParseSymbolList(list.c_str());

  ASSERT_TRUE(feed.NextBatch(30));
  std::string first = feed.batch_text();
  EXPECT_EQ(first.substr(0, 6), "S0+S1+");
  EXPECT_EQ(first.substr(first.size() - 4), "+S29");
  EXPECT_EQ(feed.cursor(), 30);
  ASSERT_TRUE(feed.NextBatch(30));
  EXPECT_STREQ(feed.batch_text(), "S30");
  EXPECT_FALSE(feed.NextBatch(30));
  EXPECT_EQ(feed.cursor(), 0);
}

TEST_F(QuoteFeedTest, EmptyTableGivesNoBatch) {
  CQuoteFeed feed(&settings_, &fetcher_, &table_);
  EXPECT_FALSE(feed.NextBatch(30));
  EXPECT_EQ(feed.cursor(), 0);
  table_.ParseSymbolList("A+B+C");
  ASSERT_TRUE(feed.NextBatch(30));
  EXPECT_STREQ(feed.batch_text(), "A+B+C");
}

TEST_F(QuoteFeedTest, SymbolsFillingTheirWholeFieldStayInsideTheBatchText) {
  // A cache file may hold symbols of 12 bytes without a terminator.
  for (int32_t slot = 0; slot < 5000; ++slot) {
    memset(table_.Record(slot).Symbol, 'A' + slot % 26, 12);
    memset(table_.Record(slot).LastPrice, '#', 10);
  }
  CQuoteFeed feed(&settings_, &fetcher_, &table_);
  int32_t batches = 0;
  size_t longest = 0;
  while (feed.NextBatch(30)) {
    ++batches;
    longest = std::max(longest, strlen(feed.batch_text()));
    EXPECT_EQ(std::string(feed.batch_text()).find('#'), std::string::npos);
  }
  EXPECT_EQ(batches, 167);
  EXPECT_EQ(longest, 30u * 13 - 1);
  // A limit that would overflow the request ends the batch early instead: behind the built-in
  // base URL of 115 characters, 30 symbols and their "+" fit the 511 characters.
  ASSERT_TRUE(feed.NextBatch(1000));
  EXPECT_LE(strlen(feed.batch_text()), 511u - 115);
  EXPECT_EQ(feed.cursor(), 30);
}

TEST_F(QuoteFeedTest, SymbolsAreEscapedInTheBatchText) {
  table_.ParseSymbolList("MSFT,BRK.B,^GSPC,EURUSD=X,../x,A&s=B,a%b,\xC4");
  CQuoteFeed feed(&settings_, &fetcher_, &table_);
  ASSERT_TRUE(feed.NextBatch(30));
  EXPECT_STREQ(feed.batch_text(), "MSFT+BRK.B+^GSPC+EURUSD=X+..%2Fx+A%26s=B+a%25b+%C4");
  // Escaped symbols take three times the room: a batch ends where the request is full.
  // Symbols of nine slashes and two digits take 29 characters each, and their "+" one more:
  // 13 of them fit behind the built-in base URL of 115 characters.
  table_.ClearTable();
  for (int i = 10; i < 40; ++i) table_.ParseSymbolList(("/////////" + std::to_string(i)).c_str());
  CQuoteFeed slashes(&settings_, &fetcher_, &table_);
  ASSERT_TRUE(slashes.NextBatch(30));
  EXPECT_EQ(slashes.cursor(), 13);
  EXPECT_EQ(strlen(slashes.batch_text()), 13u * 30 - 1);
}

TEST_F(QuoteFeedTest, StoredOverrideReplacesTheBaseUrlAtConstruction) {
  const char url[] = "http://127.0.0.1:9/q?f=sl1&s=";
  char data[sizeof(url) + 49] = {};
  memcpy(data, url, sizeof(url));
  ASSERT_TRUE(settings_.WriteScrambled("0x35f0", data, sizeof(data)));
  EXPECT_STREQ(QuoteSourceUrl(), kBuiltInQuoteSourceUrl);
  CQuoteFeed feed(&settings_, &fetcher_, &table_);
  EXPECT_EQ(Unscrambled(QuoteSourceUrl()), url);
}

TEST_F(QuoteFeedTest, OverrideOfFullCapacityIsCutAndTerminated) {
  std::string long_value(400, 'A');  // within the read's 2 * 255 + 5 bytes
  ASSERT_TRUE(settings_.WriteString("0x35f0", long_value.c_str()));
  CQuoteFeed feed(&settings_, &fetcher_, &table_);
  EXPECT_EQ(std::string(QuoteSourceUrl()), std::string(255, 'A'));
}

TEST_F(QuoteFeedTest, RefreshOfEmptyTableRequestsNothingAndSavesTheCache) {
  table_.SetCacheEnabled(true);
  CQuoteFeed feed(&settings_, &fetcher_, &table_);
  remove(CSymbolTable::kCacheFileName);
  EXPECT_FALSE(feed.RefreshQuotes());
  FILE* file = fopen(CSymbolTable::kCacheFileName, "rb");
  ASSERT_NE(file, nullptr);
  fseek(file, 0, SEEK_END);
  EXPECT_EQ(ftell(file), CSymbolTable::kBlockSize);
  fclose(file);
  remove(CSymbolTable::kCacheFileName);
  EXPECT_EQ(fetcher_.HeaderBuffer(), nullptr);  // no request was made
}

}  // namespace
}  // namespace tnv
