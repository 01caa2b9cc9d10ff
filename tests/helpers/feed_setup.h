// What the quote-feed end-to-end tests prepare around the library: a quote-source URL override
// and a settings URL pointing at the test server, stored before the library is loaded, and
// helpers for the test server's quote, settings and local quote services.
#ifndef TNV_TESTS_HELPERS_FEED_SETUP_H_
#define TNV_TESTS_HELPERS_FEED_SETUP_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "helpers/harness.h"
#include "helpers/store_access.h"
#include "fixtures/feed_values.h"

namespace e2e {

inline std::string UrlEncode(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The test server's quote service with a tag list.
inline std::string QuoteUrl(const std::string& tags, const std::string& path = "/q") {
  return FixtureUrl(path + "?f=" + tags + "&s=");
}

// The test server's settings service; query holds the reply fields (f8=1&f9=3...).
inline void StoreSettingsQuery(const std::string& query) {
  PutStoredString("URLSETTINGS", FixtureUrl("/settings?" + query));
}

// The column text as the record keeps it: without quotes, at most width - 1 characters.
inline std::string Expected(const std::string& symbol, const std::string& tag, size_t width = 10) {
  std::string text;
  for (char c : fixtures::QuoteValue(symbol, tag)) {
    if (c != '"') text += c;
  }
  return text.substr(0, width - 1);
}

// Every feed test starts from an empty store, no cache file, no log, no local server and
// zero request counts; the library is loaded by the test after it has stored its values.
class FeedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearStoredValues();
    HttpGet("/_local/stop");
    HttpGet("/_reset");
    RemoveFile("TNVCache.tmp");
    RemoveFile(LogPath());
  }
  void TearDown() override {
    lib_.Unload();
    HttpGet("/_local/stop");
    RemoveFile("TNVCache.tmp");
  }

  std::string Field(int32_t number, const char* symbol) { return lib_.Call(number, symbol).text; }

  Library lib_;
};

}  // namespace e2e

#endif  // TNV_TESTS_HELPERS_FEED_SETUP_H_
