// The settings service: "GET /settings" answers a short body and the header "resp", whose
// value is the scrambled TAB-separated settings reply that the library applies on every
// refresh. Fields sent: 0 "tnv", 1 the quote-service URL (empty: the library keeps its stored
// one), 8 cache switch, 9 logging level, 10 time text (empty: kept), 11 local-source switch
// ("q" on), 12 the symbol lookup URL, 13 the news URL. Fields 8, 9, 11, 12 and 13 are always
// applied by the library, so they always carry a value.
#ifndef TNV_SERVER_DATA_SETTINGS_REPLY_H_
#define TNV_SERVER_DATA_SETTINGS_REPLY_H_

#include <string>

namespace serve {

constexpr char kDefaultLookupUrl[] = "https://finance.yahoo.com/q?s=";
constexpr char kDefaultNewsUrl[] = "https://finance.yahoo.com/rss/headline?s=";

struct SettingsOptions {
  int log_level = 0;        // 0 to 9; 0 is the library's own default
  bool cache = false;       // quote cache file TNVCache.tmp
  bool local = false;       // local quote server on 127.0.0.1:16239
  std::string time;         // at most 7 characters; empty keeps the stored time text
  std::string quote_url;    // at most 125 characters with "&f="; empty keeps the stored one
  std::string lookup_url = kDefaultLookupUrl;
  std::string news_url = kDefaultNewsUrl;
};

// Sets one option by its name (log-level, cache, local, time, quote-url, lookup-url,
// news-url); switches take 1/0, on/off, yes/no, true/false, and "" for on. False, with a
// reason, for an unknown name or a value out of range.
bool SetSettingsOption(SettingsOptions* options, const std::string& name, const std::string& value,
                       std::string* error);

// False, with a reason, when the reply would not reach the library whole: a TAB, quote or
// control character in a text, a text too long for its field, or a reply too long for the
// library's 1000-byte header buffer.
bool ValidateSettings(const SettingsOptions& options, std::string* error);

// The reply text (TAB-separated) and its scrambled form for the "resp" header.
std::string SettingsReplyText(const SettingsOptions& options);
std::string ScrambledSettingsReply(const SettingsOptions& options);

}  // namespace serve

#endif  // TNV_SERVER_DATA_SETTINGS_REPLY_H_
