// The replies of Yahoo's quote and summary services (unofficial; shapes as the maintained
// open-source clients document them).
//   /v7/finance/quote?symbols=A,B    {"quoteResponse": {"result": [{"symbol": "A",
//       "regularMarketPrice": 447.62, "bid": ..., "marketCap": ..., ...}, ...], "error": null}}
//   /v10/finance/quoteSummary/A?modules=...   {"quoteSummary": {"result": [{"summaryDetail":
//       {"exDividendDate": {"raw": 1771459200, "fmt": "2026-02-19"}, ...}, ...}], "error": null}}
// Either answers a refused session as {"finance": {"result": null, "error": {"code":
// "Unauthorized", "description": "Invalid Crumb"}}} (HTTP 401).
#ifndef TNV_SERVER_GATEWAY_SOURCES_YAHOO_QUOTE_H_
#define TNV_SERVER_GATEWAY_SOURCES_YAHOO_QUOTE_H_

#include <map>
#include <string>
#include <vector>

#include "server/gateway/source.h"

namespace gateway {

// Whether body is the services' refusal of the cookie or crumb ("Invalid Crumb", "Invalid
// Cookie", "Unauthorized").
bool IsRefusedSession(long status, const std::string& body);

// The quotes of a /v7/finance/quote reply by the library's symbol (symbols as requested). A
// reply that is not JSON is kFailed as a whole; a symbol missing from the result is left out.
QuoteBatch ParseYahooQuotes(const std::string& body, const std::vector<std::string>& symbols);

// The values of the summary modules (defaultKeyStatistics, financialData, summaryDetail,
// calendarEvents) that the quote service lacks, written into quote where it has none.
// kUnknown for a symbol the service does not know; kFailed for a reply that is not JSON.
Outcome ParseYahooSummary(const std::string& body, Quote* quote, std::string* error);

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_SOURCES_YAHOO_QUOTE_H_
