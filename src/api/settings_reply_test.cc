#include "api/settings_reply.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/context.h"
#include "feeds/local_feed.h"
#include "platform/env.h"
#include "store/symbol_table.h"
#include "helpers/fresh_settings.h"
#include "wire/scrambler.h"
#include "wire/settings_record.h"

namespace tnv {
namespace {

std::string ScrambledText(const std::string& text) {
  std::string out(2 * text.size() + 5, '\0');
  Scramble(&out[0], text.data(), static_cast<uint32_t>(text.size()));
  return out.c_str();
}

// The reply fields 0 to 13, TAB-separated.
std::string Reply(const char* f1, const char* f8, const char* f9, const char* f10,
                  const char* f11, const char* f12, const char* f13) {
  return std::string("x\t") + f1 + "\t\t\t\t\t\t\t" + f8 + "\t" + f9 + "\t" + f10 + "\t" + f11 +
         "\t" + f12 + "\t" + f13;
}

class SettingsReplyTest : public FreshSettingsTest {
 protected:

  std::string Stored(const char* name, bool unscramble = false, int32_t capacity = 1020) {
    std::string out(static_cast<size_t>(capacity), '\0');
    if (!context_.settings.ReadValue(name, &out[0], capacity, unscramble)) return "<missing>";
    return std::string(out.c_str());
  }
  int8_t RecordLevel() const { return static_cast<int8_t>(context_.SettingsRecord[kRecordLogLevel]); }
  std::string TimeText() const {
    return std::string(reinterpret_cast<const char*>(context_.SettingsRecord + kRecordTimeText),
                       strnlen(reinterpret_cast<const char*>(context_.SettingsRecord + kRecordTimeText), 8));
  }
  void Apply(const std::string& reply) { ApplySettingsText(context_, table_, local_, reply.c_str()); }

  CContext context_{Env::Default()};
  CSymbolTable table_{Env::Default()};
  CLocalFeed local_{&context_.fetcher, &table_};
};

TEST_F(SettingsReplyTest, ReplySwitchesStoresAndSetsTheLevel) {
  Apply(Reply("", "1", "3", "09:30", "q", "http://l/q?s=", "http://n/rss?s="));
  EXPECT_TRUE(table_.IsCacheEnabled());
  EXPECT_TRUE(local_.IsLocalEnabled());
  EXPECT_EQ(context_.log.GetLogLevel(), 3);
  EXPECT_EQ(TimeText(), "09:30");
  EXPECT_EQ(Stored("URLLOOKUP"), "http://l/q?s=");
  EXPECT_EQ(Stored("RSSNEWS"), "http://n/rss?s=");
  EXPECT_EQ(Stored("0x35f0"), "<missing>");
  char stored[60];
  ASSERT_TRUE(context_.settings.ReadValue("0x082b", stored, 60, true));
  EXPECT_EQ(memcmp(stored, context_.SettingsRecord, 59), 0);
}

TEST_F(SettingsReplyTest, OnlyTheFirstCharacterOfTheSwitchesCounts) {
  struct Case {
    const char* f8;
    const char* f9;
    const char* f10;
    const char* f11;
    bool cache;
    int32_t level;
    const char* time;
    bool local;
  } cases[] = {
      {"10", "12", "12:30:45", "qq", true, 1, "12:30:4", true},
      {"yes", "A", "\"09:30\"", "Q", false, 17, "09:30", false},
      {"0", "9", "", "x", false, 9, "09:30", false},  // an empty time text stays as it was
  };
  for (const Case& c : cases) {
    Apply(Reply("", c.f8, c.f9, c.f10, c.f11, "", ""));
    EXPECT_EQ(table_.IsCacheEnabled(), c.cache) << c.f8;
    EXPECT_EQ(context_.log.GetLogLevel(), c.level) << c.f9;
    EXPECT_EQ(TimeText(), c.time) << c.f10;
    EXPECT_EQ(local_.IsLocalEnabled(), c.local) << c.f11;
  }
}

TEST_F(SettingsReplyTest, EmptyReplyAppliesEmptyFields) {
  memcpy(context_.SettingsRecord + kRecordTimeText, "00:00:00", 8);
  table_.SetCacheEnabled(true);
  local_.SetLocalEnabled(true);
  context_.settings.WriteString("URLLOOKUP", "kept?");
  Apply("");
  EXPECT_FALSE(table_.IsCacheEnabled());
  EXPECT_FALSE(local_.IsLocalEnabled());
  EXPECT_EQ(context_.log.GetLogLevel(), -48);
  EXPECT_EQ(RecordLevel(), -48);
  EXPECT_EQ(TimeText(), "00:00:00");
  EXPECT_EQ(Stored("URLLOOKUP"), "");
  EXPECT_EQ(Stored("RSSNEWS"), "");
  EXPECT_EQ(Stored("0x35f0"), "<missing>");
  EXPECT_NE(Stored("0x082b"), "<missing>");
}

TEST_F(SettingsReplyTest, QuoteSourceOverrideIsStoredWithFiftyMoreBytes) {
  std::string url = "http://127.0.0.1:9/q?f=sl1&s=";
  Apply(Reply(url.c_str(), "", "", "", "", "", ""));
  // The URL, its NUL and 49 zero bytes: 2 + 2 * (length + 50) characters.
  std::string raw = Stored("0x35f0");
  EXPECT_EQ(raw.size(), 2 + 2 * (url.size() + 50) - 1);  // the last digit reads as the NUL
  EXPECT_EQ(Stored("0x35f0", true, 255), url);
}

TEST_F(SettingsReplyTest, OverrideLongerThan125CharactersIsNotStored) {
  std::string fits = "http://h/" + std::string(116, 'a');
  ASSERT_EQ(fits.size(), 125u);
  Apply(Reply(fits.c_str(), "", "", "", "", "", ""));
  EXPECT_EQ(Stored("0x35f0", true, 255), fits);
  std::string too_long = fits + "b";
  Apply(Reply(too_long.c_str(), "", "", "", "", "", ""));
  EXPECT_EQ(Stored("0x35f0", true, 255), fits);
}

TEST_F(SettingsReplyTest, HeaderValueIsFoundByExactName) {
  char out[1024];
  EXPECT_FALSE(UnscrambleHeaderValue(context_.fetcher, "resp", out, sizeof(out)));  // no headers yet
  char* headers = context_.fetcher.HeaderBlock();
  ASSERT_NE(headers, nullptr);
  std::string value = ScrambledText("a\tb");
  snprintf(headers, kHeaderBufferSize, "HTTP/1.1 200 OK\r\nResp: 00\r\nresp: %s\r\n\r\n",
           value.c_str());
  ASSERT_TRUE(UnscrambleHeaderValue(context_.fetcher, "resp", out, sizeof(out)));
  EXPECT_STREQ(out, "a\tb");
  EXPECT_FALSE(UnscrambleHeaderValue(context_.fetcher, "x-none", out, sizeof(out)));

  strcpy(headers, "HTTP/1.1 200 OK\r\nresp: zz\r\n\r\n");
  ASSERT_TRUE(UnscrambleHeaderValue(context_.fetcher, "resp", out, sizeof(out)));
  EXPECT_STREQ(out, "");
  strcpy(headers, "HTTP/1.1 200 OK\r\nresp");  // the name at the very end
  ASSERT_TRUE(UnscrambleHeaderValue(context_.fetcher, "resp", out, sizeof(out)));
  EXPECT_STREQ(out, "");
}

TEST_F(SettingsReplyTest, HeaderValueCutByTheHeaderBufferStaysInsideTheReply) {
  char* headers = context_.fetcher.HeaderBlock();
  ASSERT_NE(headers, nullptr);
  std::string value = ScrambledText(std::string(700, 'v'));
  std::string text = "HTTP/1.1 200 OK\r\nresp: " + value;
  memcpy(headers, text.data(), kHeaderBufferSize - 1);
  headers[kHeaderBufferSize - 1] = '\0';
  char out[1024];
  memset(out, 'E', sizeof(out));
  ASSERT_TRUE(UnscrambleHeaderValue(context_.fetcher, "resp", out, sizeof(out)));
  EXPECT_EQ(std::string(out), std::string((999 - 23 - 2) / 2, 'v'));
}

TEST_F(SettingsReplyTest, LoadCreatesTheDefaultRecordOnce) {
  LoadSettingsRecord(context_);
  EXPECT_EQ(TimeText(), "00:00:00");
  EXPECT_EQ(RecordLevel(), 0);
  EXPECT_EQ(context_.SettingsRecord[kRecordCacheEnabled], 0);
  EXPECT_EQ(context_.SettingsRecord[kRecordLocalEnabled], 0);
  std::string stored = Stored("0x082b");
  EXPECT_EQ(stored.size(), 121u);

  CContext again(Env::Default());
  again.SettingsRecord[kRecordLogLevel] = 3;
  context_.SettingsRecord[kRecordLogLevel] = 3;
  context_.SettingsRecord[kRecordCacheEnabled] = 1;
  context_.settings.WriteScrambled("0x082b", context_.SettingsRecord, 60);
  LoadSettingsRecord(again);
  EXPECT_EQ(again.SettingsRecord[kRecordLogLevel], 3);
  EXPECT_EQ(again.SettingsRecord[kRecordCacheEnabled], 1);
}

}  // namespace
}  // namespace tnv
