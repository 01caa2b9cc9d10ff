// One cell of a historical-prices table (function 1022).
#ifndef TNV_WEB_HISTORICAL_PRICE_H_
#define TNV_WEB_HISTORICAL_PRICE_H_

namespace tnv {

class CFetcher;
class CSettingsStore;
class CTempCache;
class Env;

// request is the caller's 252-byte buffer holding the date range and the cell position on
// entry; scratch is the per-call work buffer and call_buffer the call's 512-byte buffer, in
// which the result is returned. The service address comes from settings; the CSV text is kept
// in kind t cache files named by temp_cache and read and written through env.
const char* HistoricalPrice(Env* env, CSettingsStore& settings, CFetcher& fetcher,
                            CTempCache& temp_cache, const char* symbol, const char* request,
                            char* scratch, char* call_buffer);

}  // namespace tnv

#endif  // TNV_WEB_HISTORICAL_PRICE_H_
