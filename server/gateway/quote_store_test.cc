#include "server/gateway/quote_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gateway {
namespace {

class QuoteStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/tnv-store-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    path_ = folder_ + "/deeper/gateway.sqlite3";
  }
  void TearDown() override {
    unlink(path_.c_str());
    unlink((path_ + "-wal").c_str());
    unlink((path_ + "-shm").c_str());
    rmdir((folder_ + "/deeper").c_str());
    rmdir(folder_.c_str());
  }
  std::string folder_, path_;
};

TEST_F(QuoteStoreTest, QuotesAndHistoriesOutliveTheProcessThatStoredThem) {
  Quote q;
  q.price = 71.48;
  q.prev_close = 71.02;
  q.currency = "GBp";
  q.name = "Vodafone \"Group\"";
  q.trade_date = 20251211;
  q.trade_minutes = 930;
  q.decimals = 2;
  q.trend = "+-=++-";
  const std::string odd = "X'); DROP TABLE quotes;--";
  {
    QuoteStore store;
    std::string error;
    ASSERT_TRUE(store.Open(path_, &error)) << error;
    ASSERT_TRUE(store.PutQuote(StoredQuote{"VOD.L", "yahoo", 1000, q}));
    ASSERT_TRUE(store.PutQuote(StoredQuote{odd, "yahoo", 2000, q}));
    q.price = 72.0;
    ASSERT_TRUE(store.PutQuote(StoredQuote{"VOD.L", "yahoo", 3000, q}));  // replaces
    ASSERT_TRUE(store.PutHistory("VOD.L", 20251201, 20251211, StoredHistory{"yahoo", 4000, "Date\n"}));
  }
  struct stat st;
  ASSERT_EQ(stat((folder_ + "/deeper").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  QuoteStore store;
  std::string error;
  ASSERT_TRUE(store.Open(path_, &error)) << error;
  std::map<std::string, StoredQuote> all;
  store.ForEachQuote([&](const StoredQuote& s) { all[s.symbol] = s; });
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all["VOD.L"].fetched_ms, 3000);
  EXPECT_EQ(all["VOD.L"].quote.price, 72.0);
  EXPECT_EQ(all["VOD.L"].quote.currency, "GBp");
  EXPECT_EQ(all["VOD.L"].quote.name, "Vodafone \"Group\"");
  EXPECT_EQ(all["VOD.L"].quote.trade_minutes, 930);
  EXPECT_EQ(all["VOD.L"].quote.trend, "+-=++-");
  EXPECT_FALSE(all["VOD.L"].quote.volume.has_value());
  EXPECT_EQ(all[odd].source, "yahoo");

  StoredHistory h;
  ASSERT_TRUE(store.GetHistory("VOD.L", 20251201, 20251211, &h));
  EXPECT_EQ(h.csv, "Date\n");
  EXPECT_FALSE(store.GetHistory("VOD.L", 20251201, 20251210, &h));
  store.ForgetHistoriesBefore(5000);
  EXPECT_FALSE(store.GetHistory("VOD.L", 20251201, 20251211, &h));
}

TEST_F(QuoteStoreTest, AFileThatIsNotADatabase) {
  ASSERT_EQ(mkdir((folder_ + "/deeper").c_str(), 0700), 0);
  FILE* f = fopen(path_.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("not a database, but long enough to look like a header of one...............", f);
  fclose(f);
  QuoteStore store;
  std::string error;
  EXPECT_FALSE(store.Open(path_, &error));
  EXPECT_NE(error.find(path_), std::string::npos) << error;
  EXPECT_FALSE(store.PutQuote(StoredQuote{"A", "yahoo", 1, Quote()}));
}

}  // namespace
}  // namespace gateway
