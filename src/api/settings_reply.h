// The settings record's load and the settings exchange with the vendor's settings service,
// whose reply arrives scrambled in the response header "resp".
//
// The reply's fields are those of support/settings_reply_fields.h. An applied reply sets and
// stores the record and switches the cache, the local source and the logging level at once.
#ifndef TNV_API_SETTINGS_REPLY_H_
#define TNV_API_SETTINGS_REPLY_H_

#include <cstdint>

namespace tnv {

class CContext;
class CFetcher;
class CLocalFeed;
class CSymbolTable;

// The settings request URL when no usable URLSETTINGS value is stored.
constexpr const char* kDefaultSettingsUrl = "http://127.0.0.1:16240/settings";

// Loads the stored record into the context, or sets and stores the defaults.
void LoadSettingsRecord(CContext& context);
// Fetches one settings reply and, when it carries one, applies and stores it.
void ApplySettingsReply(CContext& context, CSymbolTable& table, CLocalFeed& local_feed);
// Applies a decoded reply text: sets, switches and stores as described above.
void ApplySettingsText(CContext& context, CSymbolTable& table, CLocalFeed& local_feed,
                       const char* reply);
// Finds name in the raw response headers of the fetcher's last request and unscrambles the
// header's value into out (count bytes). False when there are no headers or name is not among
// them.
bool UnscrambleHeaderValue(const CFetcher& fetcher, const char* name, char* out, uint32_t count);

}  // namespace tnv

#endif  // TNV_API_SETTINGS_REPLY_H_
