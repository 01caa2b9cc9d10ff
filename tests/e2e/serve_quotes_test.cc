// The library against tnv serve's quote service: a refresh fills the records from the
// server's data, in batches of 30, and an unknown symbol reads N/A.
#include <gtest/gtest.h>

#include <string>

#include "helpers/serve_setup.h"

namespace e2e {
namespace {

using ServeQuotesTest = ServeTest;

// "2026-12-11" as the quote service writes a trade date: 12/11/2026.
std::string UsDate(const std::string& iso) {
  return std::to_string(atoi(iso.substr(5, 2).c_str())) + "/" +
         std::to_string(atoi(iso.substr(8, 2).c_str())) + "/" + iso.substr(0, 4);
}

TEST_F(ServeQuotesTest, RefreshFillsTheFieldsFromTheServedData) {
  Start();
  ASSERT_EQ(lib_.Call(1, "MSFT,IBM").value, 1);
  EXPECT_EQ(lib_.Call(0, nullptr).text, "");
  for (const char* symbol : {"MSFT", "IBM"}) {
    std::vector<std::string> today = ServedDay(symbol, 0), before = ServedDay(symbol, 1);
    ASSERT_EQ(today.size(), 7u) << symbol;
    ASSERT_EQ(before.size(), 7u) << symbol;
    EXPECT_EQ(Field(2, symbol), today[4]) << symbol;    // LastPrice
    EXPECT_EQ(Field(6, symbol), today[1]) << symbol;    // Open
    EXPECT_EQ(Field(5, symbol), today[3] + " ") << symbol;  // DayLow, from "low - high"
    EXPECT_EQ(Field(4, symbol), " " + today[2]) << symbol;  // DayHigh
    EXPECT_EQ(Field(7, symbol), today[5]) << symbol;    // Volume
    EXPECT_EQ(Field(17, symbol), before[4]) << symbol;  // PrevClose
    EXPECT_EQ(Field(9, symbol), UsDate(today[0])) << symbol;  // TradeDate
    EXPECT_EQ(Field(8, symbol), "4:00pm") << symbol;    // TradeTime
    EXPECT_EQ(Field(22, symbol), "USD") << symbol;      // Currency
  }
  EXPECT_EQ(Field(15, "MSFT"), "Microsoft Corp.");
  EXPECT_EQ(Field(42, "MSFT"), "NasdaqNM");
  EXPECT_EQ(Field(42, "IBM"), "NYSE");
  // The change is the last price less the previous close, with its sign.
  double change = atof(Field(2, "MSFT").c_str()) - atof(Field(17, "MSFT").c_str());
  EXPECT_NEAR(atof(Field(3, "MSFT").c_str()), change, 0.006);
  EXPECT_TRUE(Field(3, "MSFT")[0] == '+' || Field(3, "MSFT")[0] == '-');
}

TEST_F(ServeQuotesTest, AnUnknownSymbolReadsNotAvailable) {
  Start();
  lib_.Call(1, "NOSUCH,MSFT");
  EXPECT_EQ(Field(2, "NOSUCH"), "N/A");
  EXPECT_EQ(Field(15, "NOSUCH"), "N/A");
  EXPECT_EQ(Field(2, "MSFT"), ServedDay("MSFT", 0)[4]);
}

TEST_F(ServeQuotesTest, ASymbolWithAQuoteSpoilsNoOtherSymbolOfItsBatch) {
  Start();
  // Pasted with its quotes, before the same symbol without them.
  lib_.Call(1, "MSFT,\"NVDA\",IBM,NVDA");
  for (const char* symbol : {"MSFT", "IBM", "NVDA"}) {
    EXPECT_EQ(Field(2, symbol), ServedDay(symbol, 0)[4]) << symbol;
  }
  EXPECT_EQ(Field(2, "\"NVDA\""), "");  // its line names no symbol of the table
  EXPECT_EQ(lib_.Call(0, nullptr).text, "");
}

TEST_F(ServeQuotesTest, ThirtyOneSymbolsComeInTwoBatchesAndAllAreFilled) {
  std::string quotes = ReadFile(JoinPath(GetEnv("TNV_SERVE_DATA"), "quotes.csv"));
  std::vector<std::string> symbols;
  size_t start = quotes.find('\n') + 1;
  while (start < quotes.size() && symbols.size() < 31) {
    size_t end = quotes.find('\n', start);
    symbols.push_back(quotes.substr(start, quotes.find(',', start) - start));
    start = end + 1;
  }
  ASSERT_EQ(symbols.size(), 31u);
  std::string list;
  for (const std::string& s : symbols) list += s + ",";
  Start();
  lib_.Call(1, list.c_str());
  EXPECT_EQ(lib_.Call(-12, nullptr).text, "31");
  for (const std::string& s : symbols) {
    EXPECT_EQ(Field(2, s), ServedDay(s, 0)[4]) << s;
    // Exchange is the last column but one, so it is not cut by the end of the reply buffer.
    EXPECT_FALSE(Field(42, s).empty()) << s;
  }
}

TEST_F(ServeQuotesTest, AnUnreachableServiceIsReported) {
  StoreQuoteSource("http://127.0.0.1:1/q?f=sl1&s=");
  PutStoredString("URLSETTINGS", ServeUrl("/settings"));
  lib_.Load();
  lib_.Call(1, "MSFT");
  EXPECT_EQ(lib_.Call(0, nullptr).text, "Server unreachable. Check Internet connection.");
  EXPECT_EQ(Field(2, "MSFT"), "");
}

}  // namespace
}  // namespace e2e
