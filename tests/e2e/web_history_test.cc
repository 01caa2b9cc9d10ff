// Historical prices (1022) through the library, against the test server's price service.
#include <string>

#include "helpers/web_setup.h"

namespace {

using e2e::Hits;
using e2e::WebTest;

constexpr char kDates[] = "2024013120241231";

// The caller's buffer: the dates, a NUL, the row and column bytes.
std::string Cell(int row, int column, const std::string& dates = kDates) {
  return dates + std::string(1, '\0') + static_cast<char>(row) + static_cast<char>(column);
}

class WebHistoryTest : public WebTest {
 protected:
  std::string Price(const char* symbol, int row, int column) {
    return lib_.Call(1022, symbol, Cell(row, column)).text;
  }
};

TEST_F(WebHistoryTest, CellsOfOneDownload) {
  Start();
  struct Case {
    int row, column;
    const char* value;
  } cases[] = {
      {2, 5, "5"}, {1, 7, "g"}, {2, 0, "g"}, {1, 8, "1"},
      {3, 1, ""}, {0, 1, ""}, {1, 0, ""}, {0, 0, ""}, {255, 255, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Price("MSFT", c.row, c.column), c.value) << c.row << "," << c.column;
  }
  EXPECT_EQ(Hits("/table.csv"), 1);
  EXPECT_EQ(Price("QUOTED", 1, 1), "1,5");
  EXPECT_EQ(Price("QUOTED", 1, 2), "x");
}

TEST_F(WebHistoryTest, DatesAndSymbolFillTheRequest) {
  Start();
  const char* expected[] = {"01", "31", "2024", "12", "31", "2024", "ECHO"};
  for (int column = 1; column <= 7; ++column) {
    EXPECT_EQ(Price("ECHO", 2, column), expected[column - 1]) << column;
  }
  Price("ABC", 1, 1);
  Price("abc", 1, 1);
  EXPECT_EQ(Hits("/table.csv"), 3);  // ECHO once, then ABC and abc apart
}

TEST_F(WebHistoryTest, CrLfLinesAreReadBackFromTheCacheWithoutCr) {
  Start();
  EXPECT_EQ(Price("CRLF", 1, 7), "g\r");
  EXPECT_EQ(Price("CRLF", 1, 7), "g");
  EXPECT_EQ(Price("CRLF", 2, 7), "7");
  EXPECT_EQ(Hits("/table.csv"), 1);
}

TEST_F(WebHistoryTest, NothingFetchedIsEmptyAndNotCached) {
  Start();
  EXPECT_EQ(Price("EMPTY", 1, 1), "");
  EXPECT_EQ(Price("EMPTY", 1, 1), "");
  EXPECT_EQ(Hits("/table.csv"), 2);
  e2e::PutStoredString("URLHISTORY", FaultUrl("closed"));
  EXPECT_EQ(Price("MSFT", 1, 1), "");
  e2e::PutStoredString("URLHISTORY", e2e::FixtureUrl(""));
  EXPECT_EQ(Price("MSFT", 1, 1), "a");
}

TEST_F(WebHistoryTest, SymbolTooLongForTheUrlMakesNoRequest) {
  Start();
  std::string address = e2e::FixtureUrl("");
  const size_t fixed = address.size() + 63;  // the path and query up to "&s="
  std::string fits(511 - fixed, 'S');
  EXPECT_EQ(Price(fits.c_str(), 1, 1), "a");
  EXPECT_EQ(Price((fits + "S").c_str(), 1, 1), "");
  EXPECT_EQ(Price(std::string(5000, 'S').c_str(), 1, 1), "");
  EXPECT_EQ(Hits("/table.csv"), 1);
}

TEST_F(WebHistoryTest, MissingTemporaryDirectoryMeansNoCache) {
  Start();
  e2e::ScopedEnv temp("temp", e2e::JoinPath(e2e::TempDirectory(), "missing").c_str());
  EXPECT_EQ(Price("MSFT", 2, 5), "5");
  EXPECT_EQ(Price("MSFT", 2, 6), "6");
  EXPECT_EQ(Hits("/table.csv"), 2);
}

// A symbol is data in the query: it never changes the path or adds a field, on either
// platform (WinINet folds "../" and "..\\" wherever they stand in a URL).
TEST_F(WebHistoryTest, SymbolsAreEscapedInTheRequest) {
  Start();
  struct Case {
    const char* symbol;
    const char* sent;
  } cases[] = {
      {"MSFT", "MSFT"},
      {"BRK.B", "BRK.B"},
      {"^GSPC", "^GSPC"},
      {"EURUSD=X", "EURUSD=X"},
      {"../../x", "..%2F..%2Fx"},
      {"..\\..\\..\\x", "..%5C..%5C..%5Cx"},
      {"A&s=ECHO", "A%26s=ECHO"},
      {"a#b?c", "a%23b%3Fc"},
      {"50%", "50%25"},
  };
  int requests = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(Price(c.symbol, 1, 1), "a") << c.symbol;
    EXPECT_EQ(Hits("/table.csv"), ++requests) << c.symbol;
    const std::string target = e2e::HttpGet("/_last?path=/table.csv");
    const std::string tail = std::string("&s=") + c.sent;
    ASSERT_GE(target.size(), tail.size()) << c.symbol;
    EXPECT_EQ(target.substr(target.size() - tail.size()), tail) << target;
    EXPECT_EQ(target.compare(0, 11, "/table.csv?"), 0) << target;
  }
}

}  // namespace
