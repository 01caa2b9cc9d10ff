#include "server/data/data_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace serve {
namespace {

const char kQuotesHeader[] =
    "Symbol,Name,Exchange,Currency,Shares,FloatShares,EPS,EpsCurrentYear,EpsNextYear,"
    "EpsNextQuarter,Dividend,DividendPayDate,ExDividendDate,Ebitda,Sales,BookValue,PegRatio,"
    "TargetPrice\n";
const char kGoodQuote[] =
    "MSFT,\"Microsoft, Corp.\",NasdaqNM,USD,1000,900,2.50,2.60,2.70,0.70,1.00,2026-12-14,"
    "2026-11-28,500,4000,20.00,1.50,120.00\n";
const char kHistoryHeader[] = "Date,Open,High,Low,Close,Volume,Adj Close\n";
const char kGoodHistory[] =
    "2026-12-10,100.00,102.00,99.00,101.00,1000,101.00\n"
    "2026-12-11,101.00,104.00,100.50,103.50,2000,103.50\n";

// A data folder of its own for each test, with one good symbol unless the test changes it.
class DataLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string base = getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp";
    std::string pattern = base + "/tnv-data.XXXXXX";
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    dir_ = pattern;
    mkdir((dir_ + "/history").c_str(), 0700);
    Write("quotes.csv", std::string(kQuotesHeader) + kGoodQuote);
    Write("history/MSFT.csv", std::string(kHistoryHeader) + kGoodHistory);
  }
  void TearDown() override { ASSERT_EQ(system(("rm -rf '" + dir_ + "'").c_str()), 0); }

  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
  }
  std::string LoadError() {
    MarketData data;
    std::string error;
    EXPECT_FALSE(LoadMarketData(dir_, &data, &error));
    return error;
  }

  std::string dir_;
};

TEST_F(DataLoaderTest, LoadsCompaniesHistoryAndTheLiveQuote) {
  MarketData data;
  std::string error;
  ASSERT_TRUE(LoadMarketData(dir_, &data, &error)) << error;
  ASSERT_EQ(data.securities.size(), 1u);
  const Security* s = data.Find("msft");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->company.name, "Microsoft, Corp.");
  EXPECT_EQ(s->company.ex_dividend_date, 20261128);
  ASSERT_EQ(s->history.size(), 2u);
  EXPECT_EQ(s->live.date, 20261211);
  EXPECT_DOUBLE_EQ(s->live.last, 103.5);
  EXPECT_DOUBLE_EQ(s->live.prev_close, 101.0);
  EXPECT_EQ(s->live.volume, 2000);
  EXPECT_EQ(data.Find("IBM"), nullptr);
}

TEST_F(DataLoaderTest, MalformedQuotesFileNamesFileLineAndReason) {
  struct Case {
    std::string body;
    std::string expected;  // the text after "quotes.csv:"
  } cases[] = {
      {"Symbol,Name\n", "1: the header must be"},
      {std::string(kQuotesHeader) + "MSFT,Microsoft\n", "2: 2 fields, expected 18"},
      {std::string(kQuotesHeader) + "MSFT,\"Microsoft,NasdaqNM\n", "2: a quote that is never closed"},
      {std::string(kQuotesHeader) + kGoodQuote + kGoodQuote, "3: symbol MSFT is already on line 2"},
      {std::string(kQuotesHeader) +
           "MS FT,M,X,USD,1,1,1,1,1,1,0,,,1,1,1,1,1\n", "2: symbol \"MS FT\" is not"},
      {std::string(kQuotesHeader) +
           "MSFT,A name of twenty chars,X,USD,1,1,1,1,1,1,0,,,1,1,1,1,1\n", "2: Name must hold 1 to 19"},
      {std::string(kQuotesHeader) +
           "MSFT,M,X,USD,1e9,1,1,1,1,1,0,,,1,1,1,1,1\n", "2: Shares is not a whole number"},
      {std::string(kQuotesHeader) +
           "MSFT,M,X,USD,1,1,abc,1,1,1,0,,,1,1,1,1,1\n", "2: EPS is not a number"},
      {std::string(kQuotesHeader) +
           "MSFT,M,X,USD,1,1,1,1,1,1,0,2026-02-30,,1,1,1,1,1\n", "2: DividendPayDate is not empty nor a date"},
      {std::string(kQuotesHeader) + "\n", "2: empty line"},
  };
  for (const Case& c : cases) {
    Write("quotes.csv", c.body);
    EXPECT_EQ(LoadError().find(dir_ + "/quotes.csv:" + c.expected), 0u) << LoadError();
  }
}

TEST_F(DataLoaderTest, MalformedHistoryFileNamesFileLineAndReason) {
  struct Case {
    std::string body;
    std::string expected;  // the text after "history/MSFT.csv"
  } cases[] = {
      {"", ": is empty"},
      {kHistoryHeader, ": holds no trading day"},
      {std::string(kHistoryHeader) + "2026/12/10,1,1,1,1,1,1\n", ":2: Date is not a date"},
      {std::string(kHistoryHeader) + "2026-12-10,1,2,1,x,1,1\n", ":2: Close is not a price"},
      {std::string(kHistoryHeader) + "2026-12-10,1,2,1,1,-5,1\n", ":2: Volume is not a whole number"},
      {std::string(kHistoryHeader) + "2026-12-10,5,2,1,1,1,1\n", ":2: Open and Close must lie"},
      {std::string(kHistoryHeader) + "2026-12-11,1,1,1,1,1,1\n2026-12-10,1,1,1,1,1,1\n",
       ":3: dates must rise"},
  };
  for (const Case& c : cases) {
    Write("history/MSFT.csv", c.body);
    EXPECT_EQ(LoadError().find(dir_ + "/history/MSFT.csv" + c.expected), 0u) << LoadError();
  }
}

TEST_F(DataLoaderTest, HistoryFilesMustMatchTheListedSymbols) {
  Write("history/IBM.csv", std::string(kHistoryHeader) + kGoodHistory);
  EXPECT_NE(LoadError().find("symbol IBM is not listed"), std::string::npos);
  ASSERT_EQ(unlink((dir_ + "/history/IBM.csv").c_str()), 0);
  ASSERT_EQ(unlink((dir_ + "/history/MSFT.csv").c_str()), 0);
  EXPECT_EQ(LoadError(), dir_ + "/history/MSFT.csv: cannot be read");
}

TEST(SampleData, TheShippedDataLoads) {
  MarketData data;
  std::string error;
  ASSERT_TRUE(LoadMarketData(TNV_SAMPLE_DATA_DIR, &data, &error)) << error;
  EXPECT_GE(data.securities.size(), 50u);
}

}  // namespace
}  // namespace serve
