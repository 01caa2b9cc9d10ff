#include "feeds/local_feed.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/env.h"
#include "store/symbol_table.h"
#include "support/log.h"
#include "web/fetch.h"

namespace tnv {
namespace {

class LocalFeedTest : public ::testing::Test {
 protected:
  LocalFeedTest() {
    table_.ParseSymbolList("MSFT,IBM");
    strcpy(Msft().LastPrice, "25.10");
    strcpy(Msft().Name, "Microsoft");
  }
  QuoteRecord& Msft() { return table_.Record(0); }

  CLog log_{Env::Default()};
  CFetcher fetcher_{Env::Default(), &log_};
  CSymbolTable table_{Env::Default()};
  CLocalFeed feed_{&fetcher_, &table_};
};

TEST_F(LocalFeedTest, ColumnsGoToTheirFieldsAfterFourSkippedCharacters) {
  feed_.ParseLocalReply(
      "OK\r\nMSFT,12/13/2026,4:00pm,25.20,25.19,25.21,+0.10,XY,1000,25.90,24.80,5,6,n,o,p,"
      "25.00,20.00,30.00\r\n");
  const QuoteRecord& r = Msft();
  EXPECT_STREQ(r.TradeDate, "12/13/2026");
  EXPECT_STREQ(r.TradeTime, "4:00pm");
  EXPECT_STREQ(r.LastPrice, "25.20");
  EXPECT_STREQ(r.Bid, "25.19");
  EXPECT_STREQ(r.Ask, "25.21");
  EXPECT_STREQ(r.Change, "+0.10");
  EXPECT_STREQ(r.LocalH, "X");  // one character
  EXPECT_STREQ(r.Volume, "1000");
  EXPECT_STREQ(r.DayHigh, "25.90");
  EXPECT_STREQ(r.DayLow, "24.80");
  EXPECT_STREQ(r.BidSize, "5");
  EXPECT_STREQ(r.AskSize, "6");
  EXPECT_STREQ(r.LocalN, "n");
  EXPECT_STREQ(r.LocalO, "o");
  EXPECT_STREQ(r.LocalP, "p");
  EXPECT_STREQ(r.Open, "25.00");
  EXPECT_STREQ(r.YearLow, "20.00");
  EXPECT_STREQ(r.YearHigh, "30.00\r");
  EXPECT_STREQ(r.Name, "Microsoft");
}

TEST_F(LocalFeedTest, EmptyColumnsKeepTheInternetValues) {
  feed_.ParseLocalReply("OK\r\n,IBM,,,1\r\nMSFT,,,,26\r\nNOPE,,,99\r\n");
  EXPECT_STREQ(Msft().LastPrice, "25.10");
  EXPECT_STREQ(Msft().Bid, "26\r");
  // A line without a symbol writes nothing, not even into the previous line's record.
  EXPECT_STREQ(table_.Record(1).Bid, "");
}

TEST_F(LocalFeedTest, ShortOrEmptyRepliesYieldNothing) {
  std::string before(reinterpret_cast<const char*>(table_.Bytes()), 2 * sizeof(QuoteRecord));
  for (const char* reply : {"", "MSF", "MSFT", "1234NOPE,1", "\"\"\"\"msft,2"}) {
    feed_.ParseLocalReply(reply);
    EXPECT_EQ(memcmp(before.data(), table_.Bytes(), before.size()), 0) << reply;
  }
}

TEST_F(LocalFeedTest, DisabledClientMakesNoRequest) {
  ResetLocalVersionForTesting();
  EXPECT_FALSE(feed_.IsLocalEnabled());
  EXPECT_STREQ(feed_.LocalVersion(), "");
  EXPECT_FALSE(feed_.RefreshLocal());
  EXPECT_EQ(fetcher_.HeaderBuffer(), nullptr);
  EXPECT_STREQ(fetcher_.LastMessage, "");
}

}  // namespace
}  // namespace tnv
