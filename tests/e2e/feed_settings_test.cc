// The settings exchange and the first call through the library: a reply that switches the
// cache, the local source and the level; replies that are empty, not hexadecimal or longer
// than the header buffer; a first call with nothing stored and no service.
#include <gtest/gtest.h>

#include <string>

#include "helpers/feed_setup.h"

namespace {

using e2e::Hits;

std::string StoredString(const char* name) {
  uint32_t type = 0;
  std::string bytes;
  if (!e2e::GetStoredValue(name, &type, &bytes)) return "<missing>";
  return bytes.c_str();
}

class FeedSettingsTest : public e2e::FeedTest {};

TEST_F(FeedSettingsTest, ReplySwitchesCacheLocalSourceAndLevel) {
  e2e::StoreQuoteSource(e2e::QuoteUrl("sl1"));
  e2e::StoreSettingsQuery("f8=1&f9=3&f10=09:30&f11=q&f12=" + e2e::UrlEncode("http://l/q?s=") +
                          "&f13=" + e2e::UrlEncode("http://n/rss?s="));
  ASSERT_EQ(e2e::HttpGet("/_local/start"), "ok");
  lib_.Load();
  EXPECT_EQ(lib_.Call(1001, nullptr).text, "09:30");
  EXPECT_EQ(Hits("/settings"), 1);
  EXPECT_EQ(StoredString("URLLOOKUP"), "http://l/q?s=");
  EXPECT_EQ(StoredString("RSSNEWS"), "http://n/rss?s=");
  EXPECT_NE(e2e::ReadFile(e2e::LogPath()).find("Build 3001\r\nLogging level 3\r\n"),
            std::string::npos);

  lib_.Call(1, "MSFT");
  EXPECT_EQ(Hits("/settings"), 2);
  EXPECT_TRUE(e2e::FileExists("TNVCache.tmp"));
  EXPECT_EQ(lib_.Call(1101, nullptr).text, "2.1.0");
  EXPECT_EQ(e2e::HttpGet("/_local/hits?kind=quotes"), "1");
}

TEST_F(FeedSettingsTest, EmptyOrNonHexadecimalReplyAppliesEmptyFields) {
  for (const char* raw : {"", "xyz"}) {
    SetUp();
    e2e::StoreSettingsQuery(std::string("raw=") + raw);
    e2e::PutStoredString("URLLOOKUP", "http://kept/");
    lib_.Load();
    EXPECT_EQ(lib_.Call(1001, nullptr).text, "00:00:00") << raw;
    EXPECT_EQ(StoredString("URLLOOKUP"), "") << raw;
    EXPECT_EQ(StoredString("RSSNEWS"), "") << raw;
    EXPECT_EQ(StoredString("0x35f0"), "<missing>") << raw;
    // Level -48: nothing is logged after the reply.
    lib_.Call(-1, nullptr);
    EXPECT_EQ(e2e::ReadFile(e2e::LogPath()).find("TNVMain"), std::string::npos) << raw;
    lib_.Unload();
  }
}

TEST_F(FeedSettingsTest, ResponseWithoutRespChangesNothing) {
  e2e::StoreSettingsQuery("nohdr=1");
  lib_.Load();
  lib_.Call(-1, nullptr);
  EXPECT_EQ(StoredString("URLLOOKUP"), "https://finance.yahoo.com/q?s=");
  EXPECT_EQ(lib_.Call(1001, nullptr).text, "00:00:00");
}

TEST_F(FeedSettingsTest, RespLongerThanTheHeaderBufferIsCut) {
  e2e::StoreSettingsQuery("long=3000");
  lib_.Load();
  EXPECT_EQ(lib_.Call(-1, nullptr).text, "3.0.0");
  lib_.Call(1, "MSFT");
  EXPECT_EQ(lib_.Call(-2, nullptr).text, "Ready");
  EXPECT_EQ(Hits("/settings"), 2);
}

TEST_F(FeedSettingsTest, FirstCallWithNothingStoredAndNoService) {
  e2e::PutStoredString("URLSETTINGS", "http://127.0.0.1:1/settings");
  lib_.Load();
  EXPECT_EQ(lib_.Call(1001, nullptr).text, "00:00:00");
  EXPECT_EQ(StoredString("RSSNEWS"), "https://finance.yahoo.com/rss/headline?s=");
  EXPECT_EQ(StoredString("URLABOUT"),
            "http://127.0.0.1:16240/beta/tnvmgr.aspx?cmd=content&id=About");
  EXPECT_EQ(StoredString("URLTNVMGR"), "http://127.0.0.1:16240/beta/tnvmgr.aspx");
  EXPECT_EQ(StoredString("URLHELP"), "http://127.0.0.1:16240/beta/tnvmgr.aspx?cmd=content&id=Help");
  EXPECT_EQ(StoredString("URLLOOKUP"), "https://finance.yahoo.com/q?s=");
  uint32_t type = 0;
  std::string record;
  ASSERT_TRUE(e2e::GetStoredValue("0x082b", &type, &record));
  EXPECT_EQ(type, e2e::kRegBinary);
  EXPECT_EQ(record.size(), 122u);
  // The failed exchange is traced at the load-time level 4; level 0 follows, so nothing else.
  std::string log = e2e::ReadFile(e2e::LogPath());
  EXPECT_NE(log.find("RP1"), std::string::npos);
  EXPECT_NE(log.find("Server unreachable. Check Internet connection."), std::string::npos);
  EXPECT_EQ(log.find("Build 3001"), std::string::npos);
  EXPECT_EQ(log.find("TNVMain"), std::string::npos);
}

}  // namespace
