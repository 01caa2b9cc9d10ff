// The library against tnv serve's settings service: without options the reply keeps the stored
// quote URL and time text; options (here asked for in the settings URL's query) set the
// logging level, the cache file, the time text and the quote URL.
#include <gtest/gtest.h>

#include <string>

#include "helpers/serve_setup.h"

namespace e2e {
namespace {

using ServeSettingsTest = ServeTest;

// A URL as the value of a query field: its "?" and "&" escaped.
std::string Escaped(const std::string& url) {
  std::string out;
  for (char c : url) out += c == '?' ? std::string("%3F") : c == '&' ? std::string("%26") : std::string(1, c);
  return out;
}

TEST_F(ServeSettingsTest, TheDefaultReplyKeepsTheStoredValues) {
  Start();
  lib_.Call(1, "MSFT");
  EXPECT_EQ(lib_.Call(1001, nullptr).text, "00:00:00");
  EXPECT_EQ(lib_.Call(-9, "URLLOOKUP").text, "https://finance.yahoo.com/q?s=");
  EXPECT_EQ(lib_.Call(-9, "RSSNEWS").text, "https://finance.yahoo.com/rss/headline?s=");
  EXPECT_EQ(Field(2, "MSFT"), ServedDay("MSFT", 0)[4]);  // 0x35f0 still points at the server
  EXPECT_FALSE(FileExists("TNVCache.tmp"));
}

TEST_F(ServeSettingsTest, OptionsSetTimeTextLoggingCacheAndUrls) {
  Start("?time=09:30&log-level=3&cache=1&lookup-url=" + Escaped("http://lookup.example/q?s="));
  lib_.Call(1, "MSFT");
  EXPECT_EQ(lib_.Call(1001, nullptr).text, "09:30");
  EXPECT_EQ(lib_.Call(-9, "URLLOOKUP").text, "http://lookup.example/q?s=");
  std::string log = ReadFile(LogPath());
  EXPECT_NE(log.find("Build 3001\r\nLogging level 3"), std::string::npos);
  EXPECT_EQ(ReadFile("TNVCache.tmp").size(), 2800000u);
  lib_.Unload();
  RemoveFile(LogPath());
}

TEST_F(ServeSettingsTest, AQuoteUrlOptionReplacesTheStoredOverride) {
  std::string tags_l1_only = ServeUrl("/q?f=sl1&s=");
  Start("?quote-url=" + Escaped(tags_l1_only));
  lib_.Call(1, "MSFT");
  uint32_t type = 0;
  std::string stored;
  ASSERT_TRUE(GetStoredValue("0x35f0", &type, &stored));
  EXPECT_EQ(type, kRegBinary);
  std::string plain(stored.size() / 2 + 1, '\0');
  tnv::Unscramble(&plain[0], (stored + '\0').c_str(), static_cast<uint32_t>(plain.size()));
  EXPECT_EQ(std::string(plain.c_str()), tags_l1_only);
  EXPECT_EQ(Field(2, "MSFT"), ServedDay("MSFT", 0)[4] + "\r");  // last column keeps the CR
  EXPECT_EQ(Field(15, "MSFT"), "");                             // no name asked for
}

TEST_F(ServeSettingsTest, ABadOptionAnswers400AndChangesNothing) {
  Start("?log-level=12");
  lib_.Call(1, "MSFT");
  EXPECT_EQ(lib_.Call(1001, nullptr).text, "00:00:00");
  EXPECT_EQ(Field(2, "MSFT"), ServedDay("MSFT", 0)[4]);
}

}  // namespace
}  // namespace e2e
