// The replies of Twelve Data's REST service. /quote answers one object per symbol, numbers
// written as strings: {"symbol": "AAPL", "name": "Apple Inc", "exchange": "NASDAQ",
// "currency": "USD", "datetime": "2026-12-11", "open": "...", "high": "...", "low": "...",
// "close": "...", "volume": "...", "previous_close": "...", "average_volume": "...",
// "fifty_two_week": {"low": "...", "high": "..."}}; for several symbols, an object keyed by
// the symbols as requested. /time_series answers {"meta": {...}, "values": [{"datetime",
// "open", "high", "low", "close", "volume"}...], "status": "ok"}. Errors, for a whole request
// or one symbol of a batch, are {"code": 429, "message": "...", "status": "error"}, also
// with HTTP status 200.
#ifndef TNV_SERVER_GATEWAY_SOURCES_TWELVEDATA_REPLY_H_
#define TNV_SERVER_GATEWAY_SOURCES_TWELVEDATA_REPLY_H_

#include <map>
#include <string>

#include "server/gateway/source.h"

namespace gateway {

// forms: each symbol as requested (Twelve Data's form) to the library's symbol. A reply that
// is an error as a whole gives the batch outcome (kLimited for code 429, kFailed for a refused
// key or a server error); otherwise each symbol gets its own.
QuoteBatch ParseTwelveDataQuotes(const std::string& body,
                                 const std::map<std::string, std::string>& forms);

HistoryReply ParseTwelveDataSeries(const std::string& body);

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_SOURCES_TWELVEDATA_REPLY_H_
