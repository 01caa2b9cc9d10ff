// The replies of Yahoo's public chart service, /v8/finance/chart/SYMBOL: one JSON object
// {"chart": {"result": [{"meta": {...}, "timestamp": [...], "indicators": {"quote": [{"open":
// [...], "high": [...], "low": [...], "close": [...], "volume": [...]}], "adjclose":
// [{"adjclose": [...]}]}, "events": {"dividends": {"TIME": {"amount": 0.83, "date": TIME}},
// "splits": {"TIME": {"date": TIME, "numerator": 4, "denominator": 1, "splitRatio": "4:1"}}}}],
// "error": null}} (events only when asked for), or for a symbol it does not know
// {"chart": {"result": null, "error": {"code": "Not Found", "description": "..."}}}.
#ifndef TNV_SERVER_GATEWAY_SOURCES_YAHOO_CHART_H_
#define TNV_SERVER_GATEWAY_SOURCES_YAHOO_CHART_H_

#include <string>

#include "server/gateway/quote.h"
#include "server/gateway/source.h"

namespace gateway {

// The quote of symbol from the meta part of a chart reply (regular market price, previous
// close, day range, volume, currency, exchange, names, 52-week range, market time) and the
// day's open from the last bar. A reply for another symbol, or without a price, is kBadReply.
SymbolQuote ParseYahooChartQuote(const std::string& body, const std::string& symbol);

// The bars of a chart reply (of its interval: 1d, 1wk, 1mo) and its dividends and splits; bars
// without a close are left out. Dates are the exchange's own (timestamps moved by
// meta.gmtoffset).
HistoryReply ParseYahooChartHistory(const std::string& body, const std::string& symbol);

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_SOURCES_YAHOO_CHART_H_
