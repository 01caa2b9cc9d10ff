// The library against tnv serve's historical-prices service and vendor pages.
#include <gtest/gtest.h>

#include <string>

#include "helpers/serve_setup.h"

namespace e2e {
namespace {

using ServeHistoryTest = ServeTest;

// The caller's buffer of function 1022: the 16 date characters, a NUL, the row and column.
std::string Cell(const std::string& dates, int row, int col) {
  return dates + std::string(1, '\0') + static_cast<char>(row) + static_cast<char>(col);
}

TEST_F(ServeHistoryTest, CellsOfTheRangeNewestFirst) {
  Start();
  std::vector<std::string> last = ServedDay("MSFT", 0), before = ServedDay("MSFT", 1);
  ASSERT_EQ(last.size(), 7u);
  std::string from = before[0].substr(0, 4) + before[0].substr(5, 2) + before[0].substr(8, 2);
  std::string to = last[0].substr(0, 4) + last[0].substr(5, 2) + last[0].substr(8, 2);
  struct Case {
    int row, col;
    std::string text;
  } cases[] = {{1, 1, "Date"},      {1, 7, "Adj Close"}, {2, 1, last[0]},  {2, 5, last[4]},
               {2, 6, last[5]},     {2, 7, last[6]},     {3, 1, before[0]}, {3, 2, before[1]}};
  for (const Case& c : cases) {
    EXPECT_EQ(lib_.Call(1022, "MSFT", Cell(from + to, c.row, c.col)).text, c.text) << c.row << "," << c.col;
  }
}

TEST_F(ServeHistoryTest, AnUnknownSymbolGivesTheServersReason) {
  Start();
  EXPECT_EQ(lib_.Call(1022, "NOSUCH", Cell("2026120120261211", 1, 1)).text, "unknown symbol NOSU");
}

TEST_F(ServeHistoryTest, VendorPagesAnswerTheDefaultUrls) {
  Start();
  EXPECT_EQ(lib_.Call(-9, "URLHELP").text, "http://127.0.0.1:16240/beta/tnvmgr.aspx?cmd=content&id=Help");
  // The manager page lists the served quotes: the cell after MSFT's is its name.
  std::string search = std::string("1MSFT") + '\0' + "1<td>" + '\0';
  EXPECT_EQ(lib_.Call(1020, ServeUrl("/beta/tnvmgr.aspx").c_str(), search).text, "Microsoft Corp.");
  std::string title = std::string("1<h1") + '\0' + '\0';
  EXPECT_EQ(lib_.Call(1020, ServeUrl("/beta/tnvmgr.aspx?cmd=content&id=About").c_str(), title).text,
            "About Tarnavo3");
}

}  // namespace
}  // namespace e2e
