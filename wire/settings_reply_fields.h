// The settings reply: a TAB-separated text that the settings service sends, scrambled, in the
// response header "resp". Fields are numbered from 0; these are the ones the library applies,
// and the limits of what it keeps of them.
#ifndef TNV_WIRE_SETTINGS_REPLY_FIELDS_H_
#define TNV_WIRE_SETTINGS_REPLY_FIELDS_H_

#include <cstdint>

namespace tnv {

constexpr char kReplySeparator = '\t';
constexpr int32_t kReplyFieldCount = 14;

constexpr int32_t kReplyQuoteUrlField = 1;    // the quote-source URL override, "0x35f0"
constexpr int32_t kReplyCacheField = 8;       // kReplyCacheOn switches the quote cache file on
constexpr int32_t kReplyLogLevelField = 9;    // the logging level: one digit
constexpr int32_t kReplyTimeField = 10;       // the time text of the settings record
constexpr int32_t kReplyLocalField = 11;      // kReplyLocalOn switches the local source on
constexpr int32_t kReplyLookupUrlField = 12;  // stored as URLLOOKUP
constexpr int32_t kReplyNewsUrlField = 13;    // stored as RSSNEWS

constexpr char kReplyCacheOn = '1';
constexpr char kReplyLocalOn = 'q';

// A quote-source URL longer than this is not stored: a cut URL would be wrong.
constexpr int32_t kMaxOverrideUrlLength = 125;
// The stored override is the URL, its NUL and 49 more zero bytes, scrambled.
constexpr uint32_t kOverridePadding = 50;

}  // namespace tnv

#endif  // TNV_WIRE_SETTINGS_REPLY_FIELDS_H_
