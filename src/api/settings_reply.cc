#include "api/settings_reply.h"

#include <cstring>

#include "api/context.h"
#include "feeds/local_feed.h"
#include "store/symbol_table.h"
#include "wire/scrambler.h"
#include "wire/settings_record.h"
#include "wire/settings_reply_fields.h"
#include "support/tab_fields.h"

namespace tnv {

namespace {

constexpr uint32_t kReplySize = 1024;
constexpr int32_t kWorkSize = 512;  // holds any field of a reply that fits the header buffer
constexpr uint32_t kUrlSize = 512;
constexpr const char* kSettingsUrlValue = "URLSETTINGS";
constexpr const char* kDefaultTimeText = "00:00:00";

// Clears the work text and takes field index of text into it.
void TakeField(char* work, const char* text, int32_t index) {
  memset(work, 0, kWorkSize);
  ExtractTabFieldLimited(work, kWorkSize, text, index, kReplySeparator);
}

// The stored URLSETTINGS when it can be read (a text that fits) and is not empty; else the
// default.
const char* SettingsUrl(CSettingsStore& settings, char* url) {
  if (!settings.ReadValue(kSettingsUrlValue, url, kUrlSize, false)) return kDefaultSettingsUrl;
  if (url[0] == '\0') return kDefaultSettingsUrl;
  return url;
}

}  // namespace

void LoadSettingsRecord(CContext& context) {
  unsigned char* record = context.SettingsRecord;
  if (context.settings.ReadValue(kSettingsRecordValue, reinterpret_cast<char*>(record),
                        kSettingsRecordSize, true)) {
    return;
  }
  memcpy(record + kRecordTimeText, kDefaultTimeText, kRecordTimeTextWidth);
  record[kRecordCacheEnabled] = 0;
  record[kRecordLogLevel] = 0;
  context.settings.WriteScrambled(kSettingsRecordValue, record, kSettingsRecordSize);
}

bool UnscrambleHeaderValue(const CFetcher& fetcher, const char* name, char* out, uint32_t count) {
  if (fetcher.HeaderBuffer() == nullptr || name[0] == '\0') return false;
  const char* found = strstr(fetcher.HeaderBuffer(), name);
  if (found == nullptr) return false;
  // The value follows the name's colon and blank; a name at the very end of the headers has
  // an empty value.
  const char* value = found + strlen(name);
  for (int skip = 0; skip < 2 && *value != '\0'; ++skip) ++value;
  Unscramble(out, value, count);
  return true;
}

void ApplySettingsReply(CContext& context, CSymbolTable& table, CLocalFeed& local_feed) {
  char url[kUrlSize];
  char reply[kReplySize];
  const char* request = SettingsUrl(context.settings, url);
  if (context.fetcher.FetchUrl(request, reply, kReplySize) == 0) return;
  memset(reply, 0, kReplySize);
  if (!UnscrambleHeaderValue(context.fetcher, "resp", reply, kReplySize)) return;
  reply[kReplySize - 1] = '\0';
  ApplySettingsText(context, table, local_feed, reply);
}

void ApplySettingsText(CContext& context, CSymbolTable& table, CLocalFeed& local_feed,
                       const char* reply) {
  unsigned char* record = context.SettingsRecord;
  char work[kWorkSize];
  TakeField(work, reply, kReplyCacheField);
  record[kRecordCacheEnabled] = work[0] == kReplyCacheOn ? 1 : 0;
  TakeField(work, reply, kReplyLogLevelField);
  record[kRecordLogLevel] = static_cast<unsigned char>(work[0] - '0');
  TakeField(work, reply, kReplyLocalField);
  record[kRecordLocalEnabled] = work[0] == kReplyLocalOn ? 1 : 0;

  local_feed.SetLocalEnabled(record[kRecordLocalEnabled] != 0);
  table.SetCacheEnabled(record[kRecordCacheEnabled] != 0);
  context.log.SetLogLevel(static_cast<signed char>(record[kRecordLogLevel]));

  ExtractTabFieldLimited(reinterpret_cast<char*>(record + kRecordTimeText),
                         kRecordTimeTextWidth, reply, kReplyTimeField, kReplySeparator);
  context.settings.WriteScrambled(kSettingsRecordValue, record, kSettingsRecordSize);

  TakeField(work, reply, kReplyQuoteUrlField);
  const size_t length = strlen(work);
  if (length > 0 && length <= static_cast<size_t>(kMaxOverrideUrlLength)) {
    context.settings.WriteScrambled(kQuoteSourceValue, work,
                                    static_cast<uint32_t>(length + kOverridePadding));
  }
  TakeField(work, reply, kReplyLookupUrlField);
  context.settings.WriteString("URLLOOKUP", work);
  TakeField(work, reply, kReplyNewsUrlField);
  context.settings.WriteString("RSSNEWS", work);
}

}  // namespace tnv
