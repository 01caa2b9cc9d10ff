/*
 * Builds, checks and scrambles the settings reply. SetSettingsOption fills SettingsOptions one
 * named value at a time and checks only the switches and the log level. ValidateSettings then
 * checks each text, the quote URL's tag list, and the total length, which it measures by building
 * the text with SettingsReplyText. ScrambledSettingsReply encodes that same text for the header,
 * so validation belongs before it.
 */
#include "server/data/settings_reply.h"

#include <vector>

#include "wire/scrambler.h"
#include "wire/settings_record.h"
#include "wire/settings_reply_fields.h"

namespace serve {

namespace {

// One less than the record's width leaves room for its terminator.
constexpr size_t kMaxTimeLength = tnv::kRecordTimeTextWidth - 1;  // what the record keeps
constexpr size_t kMaxQuoteUrlLength = tnv::kMaxOverrideUrlLength;  // longer ones are not stored
constexpr size_t kMaxUrlLength = 127;
// The raw response headers that the library keeps hold 999 characters; the status line and
// the server's other headers take about 150 of them, "resp: " and CR LF 8, and each reply
// character two hexadecimal digits.
constexpr size_t kMaxReplyLength = 400;

bool ParseSwitch(const std::string& value, bool* on) {
  // An empty value counts as on, so a bare option name switches it on. A value matching neither
  // list leaves *on untouched.
  if (value.empty() || value == "1" || value == "on" || value == "yes" || value == "true") {
    *on = true;
    return true;
  }
  if (value == "0" || value == "off" || value == "no" || value == "false") {
    *on = false;
    return true;
  }
  return false;
}

bool CleanText(const std::string& name, const std::string& text, size_t limit, std::string* error) {
  // Length is checked before the characters, so a text that is both too long and holds a quote
  // reports its length.
  if (text.size() > limit) {
    *error = name + " is longer than " + std::to_string(limit) + " characters";
    return false;
  }
  for (char c : text) {
    // The bound 0x20 covers TAB, which would split the field in the TAB-separated reply.
    if (c == '"' || static_cast<unsigned char>(c) < 0x20) {
      *error = name + " may hold no double quote, TAB or other control character";
      return false;
    }
  }
  return true;
}

}  // namespace

bool SetSettingsOption(SettingsOptions* options, const std::string& name, const std::string& value,
                       std::string* error) {
  if (name == "log-level") {
    // Exactly one digit, so "12" and "-1" both fail.
    if (value.size() != 1 || value[0] < '0' || value[0] > '9') {
      *error = "log-level must be one digit from 0 to 9";
      return false;
    }
    options->log_level = value[0] - '0';
    return true;
  }
  if (name == "cache" || name == "local") {
    if (!ParseSwitch(value, name == "cache" ? &options->cache : &options->local)) {
      *error = name + " must be 1 or 0 (on/off, yes/no, true/false)";
      return false;
    }
    return true;
  }
  // Text options are stored unchecked; ValidateSettings checks them later. Any name outside this
  // chain gets a null pointer and counts as unknown.
  std::string* text = name == "time"         ? &options->time
                      : name == "quote-url"  ? &options->quote_url
                      : name == "lookup-url" ? &options->lookup_url
                      : name == "news-url"   ? &options->news_url
                                             : nullptr;
  if (text == nullptr) {
    *error = "unknown settings option " + name;
    return false;
  }
  *text = value;
  return true;
}

bool ValidateSettings(const SettingsOptions& options, std::string* error) {
  if (!CleanText("time", options.time, kMaxTimeLength, error) ||
      !CleanText("quote-url", options.quote_url, kMaxQuoteUrlLength, error) ||
      !CleanText("lookup-url", options.lookup_url, kMaxUrlLength, error) ||
      !CleanText("news-url", options.news_url, kMaxUrlLength, error)) {
    return false;
  }
  // An empty quote URL passes, since it keeps the stored one; any other must carry "?f=" or "&f=".
  if (!options.quote_url.empty() && options.quote_url.find("&f=") == std::string::npos &&
      options.quote_url.find("?f=") == std::string::npos) {
    *error = "quote-url must carry its tag list as \"?f=TAGS&\" or \"&f=TAGS&\" and end with the "
             "symbol key, e.g. http://127.0.0.1:16240/q?f=sl1&s=";
    return false;
  }
  // The limit applies to the plain text; the header carries the scrambled form, which is 2 + 2n
  // characters long.
  if (SettingsReplyText(options).size() > kMaxReplyLength) {
    *error = "the settings reply would be longer than " + std::to_string(kMaxReplyLength) +
             " characters; shorten the URLs";
    return false;
  }
  return true;
}

std::string SettingsReplyText(const SettingsOptions& options) {
  // Fields without an option stay empty; in the default reply, fields 1 to 7 make the run of TABs
  // after "tnv".
  std::vector<std::string> fields(tnv::kReplyFieldCount);
  fields[0] = "tnv";
  fields[tnv::kReplyQuoteUrlField] = options.quote_url;
  fields[tnv::kReplyCacheField] = options.cache ? std::string(1, tnv::kReplyCacheOn) : "0";
  // A log level of 3 becomes the single character "3".
  fields[tnv::kReplyLogLevelField] = std::string(1, static_cast<char>('0' + options.log_level));
  fields[tnv::kReplyTimeField] = options.time;
  fields[tnv::kReplyLocalField] = options.local ? std::string(1, tnv::kReplyLocalOn) : "0";
  fields[tnv::kReplyLookupUrlField] = options.lookup_url;
  fields[tnv::kReplyNewsUrlField] = options.news_url;
  std::string text;
  for (size_t i = 0; i < fields.size(); ++i) {
    // Separators go only between fields, so N fields give N - 1 of them and none at the end.
    if (i > 0) text += tnv::kReplySeparator;
    text += fields[i];
  }
  return text;
}

std::string ScrambledSettingsReply(const SettingsOptions& options) {
  std::string text = SettingsReplyText(options);
  // The scrambled form takes 2 + 2n characters, so the zero-filled buffer of 2n + 5 always ends in
  // a NUL, where the string copy stops.
  std::vector<char> out(2 * text.size() + 5);
  tnv::Scramble(out.data(), text.data(), static_cast<uint32_t>(text.size()));
  return std::string(out.data());
}

}  // namespace serve
