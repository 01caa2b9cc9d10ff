// The library against tnv serve as a gateway (--source ecb,yahoo --upstream ...=fixture
// server), whose stand-in services replay their recorded replies: every field of a refresh,
// pence, currency pairs, history cells, an unknown symbol and a stalled service.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "helpers/serve_setup.h"

namespace e2e {
namespace {

class ServeGatewayTest : public ServeTest {
 protected:
  void SetUp() override {
    if (GetEnv("TNV_SERVE_GATEWAY").empty()) GTEST_SKIP() << "tnv serve is not a gateway here";
    ServeTest::SetUp();
  }
};

std::string Cell(const std::string& dates, int row, int col) {
  return dates + std::string(1, '\0') + static_cast<char>(row) + static_cast<char>(col);
}

TEST_F(ServeGatewayTest, ARefreshFillsEveryFieldTheServiceHas) {
  Start();
  ASSERT_EQ(lib_.Call(1, "MSFT,VOD.L,EURUSD=X,NOSUCH").value, 1);
  EXPECT_EQ(lib_.Call(0, nullptr).text, "");
  // Fields 2 to 42 of MSFT: what Yahoo's chart service gives, N/A for what it does not (the
  // last column of a line keeps its CR), and nothing for the local source's fields, which the
  // quote service never fills.
  std::map<int, std::string> filled = {
      {2, "447.62"},  {3, "+2.61"},     {4, " 449.10"},   {5, "441.50 "}, {6, "442.30"},
      {7, "21587300"}, {8, "4:00pm"},   {9, "12/11/2025"}, {15, "Microsoft Corporati"},
      {17, "445.01"}, {18, "468.35"},   {19, "344.79"},   {22, "USD"},    {25, "N/A\r"},
      {27, ""},       {30, ""},         {31, ""},         {32, ""},       {42, "NasdaqGS"}};
  for (int n = 2; n <= 42; ++n) {
    auto it = filled.find(n);
    EXPECT_EQ(Field(n, "MSFT"), it != filled.end() ? it->second : "N/A") << "function " << n;
  }

  EXPECT_EQ(Field(2, "VOD.L"), "71.48");  // pence, as the service quotes them
  EXPECT_EQ(Field(22, "VOD.L"), "GBp");
  EXPECT_EQ(Field(2, "EURUSD=X"), "1.0921");
  EXPECT_EQ(Field(15, "EURUSD=X"), "EUR/USD reference");
  EXPECT_EQ(Field(2, "NOSUCH"), "N/A");
  EXPECT_EQ(Field(15, "NOSUCH"), "N/A");
}

TEST_F(ServeGatewayTest, HistoryCells) {
  Start();
  struct Case {
    const char* symbol;
    int row, col;
    const char* text;
  } cases[] = {
      {"MSFT", 1, 5, "Close"},          {"MSFT", 2, 1, "2025-12-11"}, {"MSFT", 2, 5, "447.62"},
      {"MSFT", 3, 1, "2025-12-09"},     {"MSFT", 4, 7, "442.60"},     {"EURUSD=X", 2, 5, "1.0921"},
      {"EURUSD=X", 5, 1, "2025-12-08"}, {"NOSUCH", 1, 1, "unknown symbol NOSU"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lib_.Call(1022, c.symbol, Cell("2025120820251211", c.row, c.col)).text, c.text)
        << c.symbol << " " << c.row << "," << c.col;
  }
}

// The stand-in never answers for SLOW, nor closes the connection: the refresh still ends,
// within tnv serve's answer bound, with the other symbols filled.
TEST_F(ServeGatewayTest, AStalledServiceDoesNotHoldTheSpreadsheet) {
  ASSERT_EQ(HttpGet("/_upstream_fault?service=yahoo&symbol=SLOW&fault=stall"), "ok");
  Start();
  ASSERT_EQ(lib_.Call(1, "SLOW,MSFT").value, 1);
  EXPECT_EQ(Field(2, "SLOW"), "N/A");
  EXPECT_EQ(Field(2, "MSFT"), "447.62");
}

}  // namespace
}  // namespace e2e
