// The 32-bit and the 64-bit DLL on one Wine prefix: the quote cache file, the settings and the
// page caches that one of them saved are the same bytes the other saves, and each loads the
// cache file and the settings that the other wrote.
//
// The test runs in one width and hands the other width's turns to the same test program built
// for that width (TNV_OTHER_PROGRAM, with its library TNV_OTHER_LIBRARY), which runs them as
// the CrossWidthTurn tests. Without those variables both suites are skipped.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "helpers/feed_setup.h"
#include "helpers/serve_setup.h"

namespace e2e {
namespace {

constexpr const char kTurnVariable[] = "TNV_CROSS_WIDTH_TURN";
// What the width that wrote the cache file read from it, for the width that takes it over.
constexpr const char kFieldsFile[] = "cross_width_fields.txt";
constexpr const char kLookupUrl[] = "http://lookup.example/q?s=";
constexpr const char kNewsUrl[] = "http://news.example/rss?s=";

// Two batches, with symbols of 11 characters, of both cases and with punctuation.
std::string SymbolList() {
  std::string list = "MSFT,msft,SAP.DE,BRK-B,ABCDEFGHIJK";
  for (int i = 0; i < 30; ++i) list += ",S" + std::to_string(i);
  return list;
}

// Cache on, logging level 2, a time text, the quote service with every tag the library knows,
// and the lookup and news URLs.
std::string SettingsQuery() {
  return "f1=" + UrlEncode(FixtureUrl(kServeQuotePath)) + "&f8=1&f9=2&f10=09:30&f12=" +
         UrlEncode(kLookupUrl) + "&f13=" + UrlEncode(kNewsUrl);
}

// Every field of every symbol, as macro code reads them.
std::string AllFields(Library& lib) {
  std::string list = SymbolList() + ",";
  std::string out;
  for (size_t start = 0, comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1) {
    std::string symbol = list.substr(start, comma - start);
    out += symbol;
    for (int32_t number = 2; number <= 42; ++number) out += "|" + lib.Call(number, symbol.c_str()).text;
    out += "\n";
  }
  return out;
}

// The values the library writes: type and bytes by name.
std::map<std::string, std::string> LibraryValues() {
  std::map<std::string, std::string> values;
  for (const char* name : {"0x082b", "0x35f0", "URLLOOKUP", "RSSNEWS", "URLHELP", "URLABOUT", "URLTNVMGR"}) {
    uint32_t type = 0;
    std::string bytes;
    values[name] = GetStoredValue(name, &type, &bytes) ? std::to_string(type) + ":" + bytes : "<missing>";
  }
  return values;
}

// The page caches in the temporary folder: bytes by name.
std::map<std::string, std::string> PageCaches() {
  std::map<std::string, std::string> caches;
  for (const std::string& name : FileNames(TempDirectory())) {
    if (name.size() == 15 && name.compare(1, 2, "mp") == 0) {
      caches[name] = ReadFile(JoinPath(TempDirectory(), name));
    }
  }
  return caches;
}

// Where two images first differ, or "same".
std::string FirstDifference(const std::string& a, const std::string& b) {
  if (a == b) return "same";
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
         ", first difference at byte " + std::to_string(i) + " (record " + std::to_string(i / 560) +
         ", offset " + std::to_string(i % 560) + ")";
}

// From an empty store: the library takes its settings from the settings reply, saves the
// quote table after a complete refresh, and caches a historical-prices table and a page.
void WriteTurn() {
  ClearStoredValues();
  RemoveFile("TNVCache.tmp");
  RemoveFile(kFieldsFile);
  StoreSettingsQuery(SettingsQuery());
  PutStoredString("URLHISTORY", FixtureUrl(""));
  Library lib;
  lib.Call(1, SymbolList().c_str());
  ASSERT_EQ(lib.Call(-12, nullptr).text, "35");
  WriteFile(kFieldsFile, AllFields(lib));
  const std::string cell = std::string("2024013120241231") + '\0' + '\2' + '\5';
  EXPECT_EQ(lib.Call(1022, "MSFT", cell).text, "5");
  const std::string search = std::string("1<td") + '\0' + '\0';
  EXPECT_EQ(lib.Call(1020, FixtureUrl("/web/page/table").c_str(), search).text, "Open");
  lib.Unload();
  ASSERT_EQ(ReadFile("TNVCache.tmp").size(), 2800000u);
}

// What the other width left: its settings are read as stored, its cache file is loaded by a
// failed batch and saved again, unchanged, by a complete refresh.
void TakeOverTurn() {
  const std::string cache = ReadFile("TNVCache.tmp");
  const std::string fields = ReadFile(kFieldsFile);
  ASSERT_EQ(cache.size(), 2800000u);
  ASSERT_FALSE(fields.empty());

  StoreSettingsQuery("nohdr=1");
  RemoveFile(LogPath());
  Library lib;
  EXPECT_EQ(lib.Call(1001, nullptr).text, "09:30");
  EXPECT_EQ(lib.Call(-9, "URLLOOKUP").text, kLookupUrl);
  EXPECT_EQ(lib.Call(-9, "RSSNEWS").text, kNewsUrl);
  EXPECT_NE(ReadFile(LogPath()).find("Logging level 2\r\n"), std::string::npos);
  lib.Unload();

  StoreSettingsQuery(SettingsQuery());
  lib.Call(1, "ZFAIL");
  EXPECT_EQ(lib.Call(-12, nullptr).text, "35");
  EXPECT_EQ(AllFields(lib), fields);
  lib.Call(1, "");
  lib.Unload();
  EXPECT_EQ(FirstDifference(ReadFile("TNVCache.tmp"), cache), "same");
}

class CrossWidthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (GetEnv("TNV_OTHER_PROGRAM").empty()) GTEST_SKIP() << "no other width (TNV_OTHER_PROGRAM unset)";
  }
  void TearDown() override {
    RemoveFile("TNVCache.tmp");
    RemoveFile(kFieldsFile);
  }

  // Runs a CrossWidthTurn test in the other width; true when it passed.
  bool OtherWidth(const std::string& turn) {
    return RunProgram(GetEnv("TNV_OTHER_PROGRAM"), {"--gtest_filter=CrossWidthTurn." + turn},
                      {{"TNV_LIBRARY", GetEnv("TNV_OTHER_LIBRARY")}, {kTurnVariable, "1"}}) == 0;
  }
};

TEST_F(CrossWidthTest, CacheFileSettingsAndPageCachesPassBetweenTheWidths) {
  // Written here, taken over there, and back.
  ASSERT_NO_FATAL_FAILURE(WriteTurn());
  const std::string cache = ReadFile("TNVCache.tmp");
  const std::map<std::string, std::string> values = LibraryValues();
  const std::map<std::string, std::string> pages = PageCaches();
  ASSERT_EQ(pages.size(), 2u);
  ASSERT_TRUE(OtherWidth("TakeOver"));
  ASSERT_NO_FATAL_FAILURE(TakeOverTurn());
  // Written there from the same replies: the same bytes; taken over here.
  ASSERT_TRUE(OtherWidth("Write"));
  EXPECT_EQ(FirstDifference(ReadFile("TNVCache.tmp"), cache), "same");
  EXPECT_EQ(LibraryValues(), values);
  EXPECT_EQ(PageCaches(), pages);
  TakeOverTurn();
}

class CrossWidthTurn : public ::testing::Test {
 protected:
  void SetUp() override {
    if (GetEnv(kTurnVariable).empty()) GTEST_SKIP() << "run by CrossWidthTest in the other width";
  }
};

TEST_F(CrossWidthTurn, Write) { WriteTurn(); }
TEST_F(CrossWidthTurn, TakeOver) { TakeOverTurn(); }

}  // namespace
}  // namespace e2e
