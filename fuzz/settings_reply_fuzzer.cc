// The settings exchange: a stored settings record and settings URL as any program may have
// left them, then the raw response headers with the scrambled reply in "resp". What the reply
// stores reads back as it was applied, and no stored URL is longer than its field allows.
#include <cstring>
#include <string>

#include "api/context.h"
#include "api/settings_reply.h"
#include "feeds/local_feed.h"
#include "fuzz_env.h"
#include "store/symbol_table.h"
#include "wire/settings_record.h"
#include "wire/settings_reply_fields.h"

namespace {

tnv::fuzz::FuzzEnv* g_env;
tnv::CContext* g_context;
tnv::CContext* g_reader;
tnv::CSymbolTable* g_table;
tnv::CLocalFeed* g_feed;

constexpr int32_t kUrlRoom = 1024;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_env = new tnv::fuzz::FuzzEnv;
  g_context = new tnv::CContext(g_env);
  g_reader = new tnv::CContext(g_env);
  g_table = new tnv::CSymbolTable(g_env);
  g_feed = new tnv::CLocalFeed(&g_context->fetcher, g_table);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tnv::fuzz::Input input(data, size);
  g_env->script.values.clear();
  const std::string record = input.Line();
  const std::string settings_url = input.Line();
  if (!record.empty()) g_env->script.values["0X082B"] = record;
  if (!settings_url.empty()) g_env->script.values["URLSETTINGS"] = settings_url;
  g_env->script.headers = input.Rest();
  g_env->script.body = "settings\n";

  tnv::CContext& context = *g_context;
  memset(context.SettingsRecord, 0, sizeof(context.SettingsRecord));
  g_table->SetCacheEnabled(false);
  g_feed->SetLocalEnabled(false);
  context.log.SetLogLevel(0);
  tnv::LoadSettingsRecord(context);
  context.log.SetLogLevel(0);
  tnv::ApplySettingsReply(context, *g_table, *g_feed);

  // The record reads back as the library holds it, but for its last byte: a scrambled value
  // is read with its last digit taken for the terminator.
  memset(g_reader->SettingsRecord, 0, sizeof(g_reader->SettingsRecord));
  tnv::LoadSettingsRecord(*g_reader);
  FUZZ_CHECK(memcmp(g_reader->SettingsRecord, context.SettingsRecord,
                    tnv::kSettingsRecordSize - 1) == 0);
  // A switch is on only when the record says so (a stored record alone switches nothing on).
  FUZZ_CHECK(!g_table->IsCacheEnabled() || context.SettingsRecord[tnv::kRecordCacheEnabled] != 0);
  FUZZ_CHECK(!g_feed->IsLocalEnabled() || context.SettingsRecord[tnv::kRecordLocalEnabled] != 0);

  char url[kUrlRoom];
  if (g_reader->settings.ReadValue(tnv::kQuoteSourceValue, url, kUrlRoom, true)) {
    const size_t length = strnlen(url, kUrlRoom);
    FUZZ_CHECK(length > 0 && length <= static_cast<size_t>(tnv::kMaxOverrideUrlLength));
  }
  for (const char* name : {"URLLOOKUP", "RSSNEWS"}) {
    if (g_reader->settings.ReadValue(name, url, kUrlRoom, false)) {
      FUZZ_CHECK(strnlen(url, kUrlRoom) < 512);
    }
  }
  return 0;
}
