// The replies of Finnhub's REST service (https://finnhub.io/api/v1), JSON numbers throughout:
//   /quote?symbol=S          {"c": last, "d": change, "dp": percent change, "h": high, "l": low,
//                            "o": open, "pc": previous close, "t": unix time}; a symbol it does
//                            not know gets the same object with zeros and t 0
//   /stock/metric?symbol=S&metric=all   {"metric": {"52WeekHigh", "52WeekLow",
//                            "3MonthAverageTradingVolume" and "10DayAverageTradingVolume" (in
//                            millions), "marketCapitalization" (millions), "peTTM", "epsTTM",
//                            "dividendPerShareAnnual", "currentDividendYieldTTM" (percent),
//                            "pbQuarterly", "psTTM", ...}, "series": {...}}; "metric" empty for a
//                            symbol it does not know
//   /stock/profile2?symbol=S {"name", "ticker", "exchange", "currency", "shareOutstanding"
//                            (millions), "marketCapitalization" (millions), ...}; {} for a symbol
//                            it does not know
// Errors come with their HTTP status and {"error": "..."}: 401 "Invalid API key.", 403 "You
// don't have access to this resource.", 429 "API limit reached. ..." (at times as plain text).
#ifndef TNV_SERVER_GATEWAY_SOURCES_FINNHUB_REPLY_H_
#define TNV_SERVER_GATEWAY_SOURCES_FINNHUB_REPLY_H_

#include <string>

#include "server/gateway/source.h"

namespace gateway {

// The quote in a reply of /quote with HTTP status: kOk with a price; kUnknown for the zeros of
// a symbol the service does not know; kLimited for its limit, kFailed for a refused key or a
// reply cut short; kBadReply for a symbol the key has no access to and for anything else that
// cannot be read.
SymbolQuote ParseFinnhubQuote(int status, const std::string& body);

// The fundamentals in a reply of /stock/metric or /stock/profile2, added to values (which
// keeps what the reply does not give); the outcomes as for a quote.
Outcome ParseFinnhubMetrics(int status, const std::string& body, Quote* values, std::string* error);
Outcome ParseFinnhubProfile(int status, const std::string& body, Quote* values, std::string* error);

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_SOURCES_FINNHUB_REPLY_H_
