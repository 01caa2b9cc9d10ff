#include "api/first_call_init.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/globals.h"
#include "platform/env.h"
#include "helpers/fresh_settings.h"
#include "wire/settings_record.h"

namespace tnv {
namespace {

class FirstCallInitTest : public FreshSettingsTest {
 protected:
  void SetUp() override {
    FreshSettingsTest::SetUp();
    // No settings service: a port where nothing listens.
    CSettingsStore(Env::Default()).WriteString("URLSETTINGS", "http://127.0.0.1:9/settings");
  }
  std::string Stored(CSettingsStore& settings, const char* name) {
    char out[1020];
    if (!settings.ReadValue(name, out, sizeof(out), false)) return "<missing>";
    return out;
  }
};

TEST_F(FirstCallInitTest, WritesDefaultsAndTheDefaultRecordWithoutAService) {
  Globals g;
  FirstCallInit(g);
  struct Expected {
    const char* name;
    const char* url;
  } defaults[] = {
      {"RSSNEWS", "https://finance.yahoo.com/rss/headline?s="},
      {"URLABOUT", "http://127.0.0.1:16240/beta/tnvmgr.aspx?cmd=content&id=About"},
      {"URLTNVMGR", "http://127.0.0.1:16240/beta/tnvmgr.aspx"},
      {"URLHELP", "http://127.0.0.1:16240/beta/tnvmgr.aspx?cmd=content&id=Help"},
      {"URLLOOKUP", "https://finance.yahoo.com/q?s="},
  };
  for (const Expected& e : defaults) EXPECT_EQ(Stored(g.context.settings, e.name), e.url);
  EXPECT_EQ(g.context.log.GetLogLevel(), 0);
  EXPECT_EQ(memcmp(g.context.SettingsRecord + kRecordTimeText, "00:00:00", 8), 0);
  EXPECT_NE(Stored(g.context.settings, "0x082b"), "<missing>");
  EXPECT_STREQ(g.context.fetcher.LastMessage, "Server unreachable. Check Internet connection.");
}

TEST_F(FirstCallInitTest, KeepsStoredValuesAndAppliesOnlyTheStoredLevel) {
  CSettingsStore setup(Env::Default());
  setup.WriteString("URLLOOKUP", "");
  unsigned char record[kSettingsRecordSize] = {};
  record[kRecordLogLevel] = 3;
  record[kRecordCacheEnabled] = 1;
  record[kRecordLocalEnabled] = 1;
  memcpy(record + kRecordTimeText, "11:11:11", 8);
  setup.WriteScrambled("0x082b", record, kSettingsRecordSize);

  Globals g;
  FirstCallInit(g);
  EXPECT_EQ(Stored(g.context.settings, "URLLOOKUP"), "");
  EXPECT_EQ(g.context.log.GetLogLevel(), 3);
  EXPECT_EQ(memcmp(g.context.SettingsRecord + kRecordTimeText, "11:11:11", 8), 0);
  // The switches wait for a settings reply.
  EXPECT_FALSE(g.table.IsCacheEnabled());
  EXPECT_FALSE(g.local_feed.IsLocalEnabled());
}

}  // namespace
}  // namespace tnv
