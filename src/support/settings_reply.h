// The settings record's load and the settings exchange with the vendor's settings service,
// whose reply arrives scrambled in the response header "resp".
#ifndef TNV_SUPPORT_SETTINGS_REPLY_H_
#define TNV_SUPPORT_SETTINGS_REPLY_H_

#include <cstdint>

namespace tnv {

class CContext;
class CLocalFeed;
class CSymbolTable;

// Loads the stored record into the context, or sets and stores the defaults.
void LoadSettingsRecord(CContext& context);
// Fetches one settings reply and, when it carries one, applies and stores it.
void ApplySettingsReply(CContext& context, CSymbolTable& table, CLocalFeed& local_feed);

}  // namespace tnv

#endif  // TNV_SUPPORT_SETTINGS_REPLY_H_
