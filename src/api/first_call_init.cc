#include "api/first_call_init.h"

#include <cstdio>

#include "api/globals.h"
#include "wire/settings_record.h"
#include "api/settings_reply.h"

namespace tnv {

namespace {

struct DefaultUrl {
  const char* name;
  const char* url;
};

// Written when missing, in this order.
const DefaultUrl kDefaultUrls[] = {
    {"RSSNEWS", "https://finance.yahoo.com/rss/headline?s="},
    {"URLABOUT", "http://127.0.0.1:16240/beta/tnvmgr.aspx?cmd=content&id=About"},
    {"URLTNVMGR", "http://127.0.0.1:16240/beta/tnvmgr.aspx"},
    {"URLHELP", "http://127.0.0.1:16240/beta/tnvmgr.aspx?cmd=content&id=Help"},
    {"URLLOOKUP", "https://finance.yahoo.com/q?s="},
};

}  // namespace

void FirstCallInit(Globals& globals) {
  CContext& context = globals.context;
  for (const DefaultUrl& value : kDefaultUrls) context.settings.DefaultIfMissing(value.name, value.url);
  LoadSettingsRecord(context);
  ApplySettingsReply(context, globals.table, globals.local_feed);
  // Of the stored record only the level is applied here; the switches wait for a reply.
  context.log.SetLogLevel(static_cast<signed char>(context.SettingsRecord[kRecordLogLevel]));
  char line[64];
  snprintf(line, sizeof(line), "Build 3001\r\nLogging level %d",
           static_cast<int>(context.log.GetLogLevel()));
  context.log.LogText(1, line);
  context.log.LogText(3, "I1");
  context.temp_cache.CleanTempCache('t');
  context.temp_cache.CleanTempCache('r');
  context.log.LogText(3, "I2");
}

}  // namespace tnv
