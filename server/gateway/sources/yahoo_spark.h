// The replies of Yahoo's spark service, the closes of many symbols in one request:
//   /v8/finance/spark?symbols=A,B&range=10d&interval=1d
// It has answered in two shapes. The older wraps a chart result per symbol:
//   {"spark": {"result": [{"symbol": "A", "response": [{"meta": {"priceHint": 2, ...},
//     "timestamp": [...], "indicators": {"quote": [{"close": [...]}]}}]}], "error": null}}
// and an error as {"spark": {"result": null, "error": {"code": "...", "description": "..."}}};
// the newer is one flat object per symbol, by the symbol:
//   {"A": {"symbol": "A", "timestamp": [...], "close": [...], "previousClose": ...,
//     "chartPreviousClose": ..., "start": ..., "end": ..., "dataGranularity": ...}}
// A close is null for a day without trading (a holiday).
#ifndef TNV_SERVER_GATEWAY_SOURCES_YAHOO_SPARK_H_
#define TNV_SERVER_GATEWAY_SOURCES_YAHOO_SPARK_H_

#include <map>
#include <string>
#include <vector>

#include "server/gateway/source.h"

namespace gateway {

struct SparkCloses {
  Outcome outcome = Outcome::kBadReply;
  std::vector<double> closes;  // oldest first, the null ones left out
  int decimals = -1;           // the decimals the service quotes with (priceHint); -1 unknown
  std::string error;
};

struct SparkReply {
  Outcome outcome = Outcome::kOk;  // kFailed: not JSON; kBadReply: neither shape, or an error
  std::string error;
  std::map<std::string, SparkCloses> symbols;  // by the library's symbol, each one asked for
};

// The closes of a spark reply for the symbols asked (the library's form, which is Yahoo's). A
// symbol that the reply leaves out is kUnknown; one whose entry has no list of closes is
// kBadReply. When the reply as a whole fails, symbols is empty.
SparkReply ParseYahooSpark(const std::string& body, const std::vector<std::string>& symbols);

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_SOURCES_YAHOO_SPARK_H_
