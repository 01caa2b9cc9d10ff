// The settings record's load and the settings exchange with the vendor's settings service,
// whose reply arrives scrambled in the response header "resp".
//
// The reply text is TAB-separated: field 1 is the quote-source URL override, 8 the cache
// switch, 9 the logging level, 10 the time text, 11 the local-source switch, 12 and 13 the
// lookup and news URLs. An applied reply sets and stores the record and switches the cache,
// the local source and the logging level at once.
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
// A field 1 longer than this is not stored: a cut URL would be wrong.
constexpr int32_t kMaxOverrideUrlLength = 125;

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
