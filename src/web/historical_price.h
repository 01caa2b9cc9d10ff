// One cell of a historical-prices table (function 1022).
#ifndef TNV_WEB_HISTORICAL_PRICE_H_
#define TNV_WEB_HISTORICAL_PRICE_H_

namespace tnv {

class CContext;

// request is the caller's 252-byte buffer holding the date range and the cell position on
// entry; scratch is the per-call work buffer and call_buffer the call's 512-byte buffer, in
// which the result is returned.
const char* HistoricalPrice(CContext& context, const char* symbol, const char* request,
                            char* scratch, char* call_buffer);

}  // namespace tnv

#endif  // TNV_WEB_HISTORICAL_PRICE_H_
