/*
 * Checks the settings reply: the default text, the fields that options fill, a scramble that
 * unscrambles back to the text, the reasons for refused options, and the total-length limit.
 */
#include "server/data/settings_reply.h"

#include <gtest/gtest.h>

#include "wire/scrambler.h"

namespace serve {
namespace {

TEST(SettingsReply, DefaultsKeepTheStoredUrlAndTimeText) {
  SettingsOptions o;
  // "tnv" is followed by eight TABs, so field 8, the cache switch, reads "0"; the log level, an
  // empty time text, the local switch "0" and both default URLs follow.
  EXPECT_EQ(SettingsReplyText(o),
            "tnv\t\t\t\t\t\t\t\t0\t0\t\t0\thttps://finance.yahoo.com/q?s=\t"
            "https://finance.yahoo.com/rss/headline?s=");
}

TEST(SettingsReply, OptionsFillTheirFieldsAndTheHeaderValueUnscrambles) {
  SettingsOptions o;
  std::string error;
  ASSERT_TRUE(SetSettingsOption(&o, "log-level", "3", &error));
  ASSERT_TRUE(SetSettingsOption(&o, "cache", "", &error));
  ASSERT_TRUE(SetSettingsOption(&o, "local", "on", &error));
  ASSERT_TRUE(SetSettingsOption(&o, "time", "09:30", &error));
  ASSERT_TRUE(SetSettingsOption(&o, "quote-url", "http://h/q?f=sl1&s=", &error));
  ASSERT_TRUE(ValidateSettings(o, &error)) << error;
  std::string text = SettingsReplyText(o);
  // The empty cache value switched the cache on, so field 8 reads "1", and the local switch sends
  // "q".
  EXPECT_EQ(text.substr(0, text.find("\thttps")), "tnv\thttp://h/q?f=sl1&s=\t\t\t\t\t\t\t1\t3\t09:30\tq");
  std::string scrambled = ScrambledSettingsReply(o);
  EXPECT_EQ(scrambled.size(), 2 + 2 * text.size());
  // The buffer has 8 bytes more than the text and is zero-filled, so the unscrambled text ends in
  // a NUL that c_str stops at.
  std::string plain(text.size() + 8, '\0');
  tnv::Unscramble(&plain[0], scrambled.c_str(), static_cast<uint32_t>(plain.size()));
  EXPECT_EQ(std::string(plain.c_str()), text);
}

TEST(SettingsReply, BadOptionsAreRefused) {
  struct Case {
    const char* name;
    std::string value;
    const char* reason;
  } cases[] = {
      {"log-level", "12", "log-level must be one digit from 0 to 9"},
      {"log-level", "-1", "log-level must be one digit from 0 to 9"},
      {"cache", "maybe", "cache must be 1 or 0 (on/off, yes/no, true/false)"},
      {"colour", "red", "unknown settings option colour"},
  };
  for (const Case& c : cases) {
    SettingsOptions o;
    std::string error;
    // These fail in SetSettingsOption itself, before any validation.
    EXPECT_FALSE(SetSettingsOption(&o, c.name, c.value, &error)) << c.name;
    EXPECT_EQ(error, c.reason);
  }
  struct Invalid {
    const char* name;
    std::string value;
    const char* reason;
  } invalid[] = {
      {"time", "12:30:45", "time is longer than 7 characters"},
      {"time", "9\t30", "time may hold no double quote, TAB or other control character"},
      {"lookup-url", "http://x/\"q", "lookup-url may hold no double quote, TAB or other control character"},
      {"quote-url", "http://h/q?s=&g=1", "quote-url must carry its tag list"},
      {"quote-url", "http://h/q?f=s&s=" + std::string(120, 'x'), "quote-url is longer than 125 characters"},
      {"news-url", std::string(128, 'x'), "news-url is longer than 127 characters"},
  };
  // These values pass SetSettingsOption and fail only in ValidateSettings. The reason is matched
  // as a prefix because the quote-url message goes on past the expected text.
  for (const Invalid& c : invalid) {
    SettingsOptions o;
    std::string error;
    ASSERT_TRUE(SetSettingsOption(&o, c.name, c.value, &error));
    EXPECT_FALSE(ValidateSettings(o, &error)) << c.name;
    EXPECT_EQ(error.find(c.reason), 0u) << error;
  }
}

TEST(SettingsReply, AReplyTooLongForTheLibrarysHeaderBufferIsRefused) {
  SettingsOptions o;
  // 17 + 108 = 125 characters, the quote URL's limit; time and both URLs also sit exactly at their
  // limits.
  o.quote_url = "http://h/q?f=s&s=" + std::string(108, 'q');
  o.time = "12:30:4";
  o.lookup_url = std::string(127, 'l');
  o.news_url = std::string(127, 'n');
  std::string error;
  // The texts make 3 + 125 + 7 + 127 + 127 = 389 characters, plus three switch and level digits
  // and at least 13 separators: 405 or more, over 400.
  EXPECT_FALSE(ValidateSettings(o, &error));
  EXPECT_NE(error.find("longer than 400 characters"), std::string::npos);
}

}  // namespace
}  // namespace serve
