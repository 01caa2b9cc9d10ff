// HistoricalPrice over a scripted HTTP exchange and the real temporary directory.
#include "web/historical_price.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/log.h"
#include "support/settings_store.h"
#include "web/fetch.h"
#include "env/file_text.h"
#include "env/scripted_http.h"
#include "web/temp_cache.h"

namespace tnv {
namespace {

constexpr char kDates[] = "2024013120241231";
constexpr char kCsv[] = "a,b,c,d,e,f,g\n1,2,3,4,5,6,7\n";

class HistoricalPriceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.assign(150005, '\x55');
    log_.SetLogLevel(0);
    temp_cache_.CleanTempCache('t');
  }
  void TearDown() override {
    temp_cache_.CleanTempCache('t');
  }

  // The caller's buffer: dates, NUL, row and column bytes, then 0xAA filler.
  std::string Cell(const char* symbol, int row, int column, const std::string& dates = kDates) {
    std::vector<char> buffer(252, '\xAA');
    std::string head = dates + '\0' + static_cast<char>(row) + static_cast<char>(column);
    memcpy(buffer.data(), head.data(), head.size());
    return Cell(symbol, buffer);
  }
  std::string Cell(const char* symbol, const std::vector<char>& buffer) {
    memset(call_buffer_, '\x77', sizeof(call_buffer_));
    return HistoricalPrice(&env_, settings_, fetcher_, temp_cache_, symbol, buffer.data(),
                           &scratch_[0], call_buffer_);
  }

  static std::string Url(const std::string& symbol) {
    return "http://127.0.0.1:16240/table.csv?g=d&ignore=.csv&a=01&b=31&c=2024&d=12&e=31&f=2024&s=" +
           symbol;
  }

  Script script_;
  ScriptedEnv env_{&script_};
  CLog log_{&env_};
  CSettingsStore settings_{&env_};
  CFetcher fetcher_{&env_, &log_};
  CTempCache temp_cache_{&env_};
  std::string scratch_;
  char call_buffer_[512];
};

TEST_F(HistoricalPriceTest, CellIsFieldOfSevenPerRow) {
  script_.body = std::string(kCsv) + "\"1,5\",x\n";
  struct Case {
    int row, column;
    const char* value;
  } cases[] = {
      {2, 5, "5"}, {1, 7, "g"}, {2, 0, "g"},  // column 0: the field before the row
      {1, 8, "1"},                            // column 8: the first field of the next row
      {3, 1, "1,5"},                          // quoted comma: one field, quotes dropped
      {3, 3, ""}, {200, 1, ""},               // beyond the text: the empty text
      {0, 1, ""}, {0, 0, ""}, {1, 0, ""},     // negative field numbers: the empty text
      {255, 255, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cell("MSFT", c.row, c.column), c.value) << c.row << "," << c.column;
  }
  EXPECT_EQ(script_.sessions, 1u);  // every later cell came from the cache file
  EXPECT_EQ(script_.last_url, Url("MSFT"));
}

TEST_F(HistoricalPriceTest, FieldIsCutTo19Characters) {
  script_.body = std::string(30, '9') + ",x\n";
  EXPECT_EQ(Cell("LONG", 1, 1), std::string(19, '9'));
}

TEST_F(HistoricalPriceTest, CrLfLinesLoseTheirCrOnlyWhenReadFromTheCache) {
  script_.body = "a,b,c,d,e,f,g\r\n1,2,3,4,5,6,7\r\n";
  EXPECT_EQ(Cell("CRLF", 1, 7), "g\r");
  EXPECT_EQ(Cell("CRLF", 1, 7), "g");
  EXPECT_EQ(ReadAllOf(temp_cache_.TempCacheName('t', Url("CRLF").c_str())), script_.body);
}

TEST_F(HistoricalPriceTest, NulsBecomeSpacesAndAreCachedSo) {
  script_.body = std::string("a\0b,c\n", 6);
  EXPECT_EQ(Cell("NUL", 1, 2), "c");
  EXPECT_EQ(Cell("NUL", 1, 1), "a b");
  EXPECT_EQ(ReadAllOf(temp_cache_.TempCacheName('t', Url("NUL").c_str())), "a b,c\n");
}

TEST_F(HistoricalPriceTest, SymbolIsAppendedUnchanged) {
  script_.body = kCsv;
  Cell("ABC", 1, 1);
  Cell("abc", 1, 1);
  EXPECT_EQ(script_.sessions, 2u);
  EXPECT_EQ(script_.last_url, Url("abc"));
}

TEST_F(HistoricalPriceTest, SymbolIsEscapedInTheUrl) {
  script_.body = kCsv;
  EXPECT_EQ(Cell("../x&s=Y", 1, 1), "a");
  EXPECT_EQ(script_.last_url, Url("..%2Fx%26s=Y"));
  // Escaping may make a symbol too long for the URL: no request then.
  const std::string slashes(150, '/');  // 450 characters escaped, 150 plain
  EXPECT_EQ(Cell(slashes.c_str(), 1, 1), "");
  EXPECT_EQ(script_.sessions, 1u);
}

// A broken download answers its own call, and the next call fetches again.
TEST_F(HistoricalPriceTest, OnlyAWholeSuccessfulDownloadIsCached) {
  struct Case {
    const char* what;
    uint32_t status;
    bool fail_at_end;
    bool cached;
  } cases[] = {
      {"cut short", 200, true, false},
      {"error page", 404, false, false},
      {"server error", 503, false, false},
      {"complete", 200, false, true},
  };
  script_.body = kCsv;
  uint32_t sessions = 0;
  for (const Case& c : cases) {
    script_.status = c.status;
    script_.fail_at_end = c.fail_at_end;
    EXPECT_EQ(Cell("MSFT", 1, 1), "a") << c.what;
    EXPECT_EQ(script_.sessions, ++sessions) << c.what;
    EXPECT_EQ(ReadAllOf(temp_cache_.TempCacheName('t', Url("MSFT").c_str())),
              c.cached ? std::string(kCsv) : "<missing>")
        << c.what;
  }
  EXPECT_EQ(Cell("MSFT", 2, 1), "1");
  EXPECT_EQ(script_.sessions, sessions) << "served from the cache";
}

TEST_F(HistoricalPriceTest, NothingFetchedIsNotCached) {
  for (bool response : {false, true}) {
    script_.response = response;
    script_.body = "";
    EXPECT_EQ(Cell("NONE", 1, 1), "");
    EXPECT_EQ(ReadAllOf(temp_cache_.TempCacheName('t', Url("NONE").c_str())), "<missing>");
  }
  script_.response = true;
  script_.body = kCsv;
  EXPECT_EQ(Cell("NONE", 1, 1), "a");
  EXPECT_EQ(script_.sessions, 3u);
}

TEST_F(HistoricalPriceTest, EmptyCacheFileCountsAsMissing) {
  {
    const char* path = temp_cache_.TempCacheName('t', Url("E").c_str());
    std::unique_ptr<File> f = Env::Default()->OpenFile(path, kCreate);
  }
  script_.body = kCsv;
  EXPECT_EQ(Cell("E", 2, 2), "2");
  EXPECT_EQ(script_.sessions, 1u);
}

TEST_F(HistoricalPriceTest, StoredAddressPrecedesThePath) {
  script_.values["URLHISTORY"] = std::string("https://prices.example\0", 23);
  script_.body = kCsv;
  Cell("IBM", 1, 1);
  EXPECT_EQ(script_.last_url.rfind("https://prices.example/table.csv?g=d&ignore=.csv&a=01&", 0), 0u);
  script_.values["URLHISTORY"] = std::string("\0", 1);  // empty: the built-in address
  Cell("IBM2", 1, 1);
  EXPECT_EQ(script_.last_url, Url("IBM2"));
}

TEST_F(HistoricalPriceTest, UrlThatDoesNotFitMakesNoRequest) {
  script_.body = kCsv;
  const size_t fixed = Url("").size();
  std::string fits(511 - fixed, 'S');
  EXPECT_EQ(Cell(fits.c_str(), 1, 1), "a");
  EXPECT_EQ(script_.last_url, Url(fits));
  std::string too_long = fits + "S";
  EXPECT_EQ(Cell(too_long.c_str(), 1, 1), "");
  EXPECT_EQ(Cell(std::string(5000, 'S').c_str(), 1, 1), "");
  EXPECT_EQ(script_.sessions, 1u);
}

TEST_F(HistoricalPriceTest, CellBytesAreReadInsideTheBufferOnly) {
  script_.body = kCsv;
  // No NUL at all in the 252 bytes: no row or column byte, field -8.
  std::vector<char> no_nul(252, '1');
  EXPECT_EQ(Cell("X", no_nul), "");
  // The first NUL at 250: the row byte at 251, the column byte past the end reads as 0.
  std::vector<char> late(252, '2');
  late[250] = '\0';
  late[251] = 2;
  EXPECT_EQ(Cell("X", late), "g");
}

}  // namespace
}  // namespace tnv
