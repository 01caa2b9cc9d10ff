#include "api/first_call_init.h"

#include <cstdio>

#include "api/globals.h"
#include "support/settings_record.h"
#include "support/settings_reply.h"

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
  for (const DefaultUrl& value : kDefaultUrls) context.DefaultIfMissing(value.name, value.url);
  LoadSettingsRecord(context);
  ApplySettingsReply(context, globals.table, globals.local_feed);
  // Of the stored record only the level is applied here; the switches wait for a reply.
  context.SetLogLevel(static_cast<signed char>(context.SettingsRecord[kRecordLogLevel]));
  char line[64];
  snprintf(line, sizeof(line), "Build 3001\r\nLogging level %d",
           static_cast<int>(context.GetLogLevel()));
  context.LogText(1, line);
  context.LogText(3, "I1");
  context.CleanTempCache('t');
  context.CleanTempCache('r');
  context.LogText(3, "I2");
}

}  // namespace tnv
