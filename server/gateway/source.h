// An upstream quote service as the gateway sees it: which symbols it can be asked for, how
// many go into one quote request, and the quotes and history it answers. Each service has its
// own file (yahoo_source.cc, twelvedata_source.cc, ecb_source.cc, finnhub_source.cc); the HTTP traffic goes
// through the Upstream the gateway hands in, which knows the address, keys and limits.
#ifndef TNV_SERVER_GATEWAY_SOURCE_H_
#define TNV_SERVER_GATEWAY_SOURCE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "server/gateway/quote.h"
#include "server/gateway/upstream.h"

namespace gateway {

// How a request, or one symbol of it, ended.
enum class Outcome {
  kOk,        // values
  kUnknown,   // the service does not know the symbol
  kBadReply,  // a reply that cannot be read for this symbol (malformed, wrong shape)
  kLimited,   // the service asks to slow down: HTTP 429, a limit note, an HTML page
  kFailed,    // no usable reply at all: transport failure, server error, refused key
  kDeferred,  // not asked this time (the request could carry fewer symbols): queued again
};

// kLimited and kFailed concern the whole service; the gateway then backs off from it.
inline bool ServiceLevel(Outcome o) { return o == Outcome::kLimited || o == Outcome::kFailed; }

struct SymbolQuote {
  Outcome outcome = Outcome::kBadReply;
  Quote quote;
  std::string error;
};

struct QuoteBatch {
  Outcome outcome = Outcome::kOk;  // kLimited or kFailed: no symbol was answered
  std::string error;
  int64_t retry_after_ms = -1;
  std::map<std::string, SymbolQuote> symbols;  // by the library's symbol; a missing one failed
};

struct HistoryReply {
  Outcome outcome = Outcome::kFailed;
  History history;
  std::string error;
  int64_t retry_after_ms = -1;
};

class Source {
 public:
  virtual ~Source() = default;
  virtual const char* name() const = 0;
  // Whether the service has a form for symbol (the library's convention, as Yahoo writes it).
  virtual bool Accepts(const std::string& symbol) const = 0;
  // Symbols that one quote request may carry.
  virtual size_t max_batch() const = 0;
  // Pacing units that a quote request for n symbols uses up.
  virtual int Cost(size_t n) const { return n > 0 ? 1 : 0; }
  virtual QuoteBatch FetchQuotes(const std::vector<std::string>& symbols, Upstream& upstream) = 0;
  // The quotes of answered (what FetchQuotes gave, already served) that values from the
  // service's slower requests (fundamentals, trends) change, so that those requests never
  // hold a quote back; none by default.
  virtual QuoteBatch Enrich(const QuoteBatch& answered, Upstream& upstream) {
    (void)answered;
    (void)upstream;
    return QuoteBatch();
  }
  // first_day and last_day are YYYYMMDD, inclusive.
  virtual HistoryReply FetchHistory(const std::string& symbol, int32_t first_day, int32_t last_day,
                                    Upstream& upstream) = 0;
  // Whether the service gives series besides the daily bars of FetchHistory.
  virtual bool Offers(Series series) const { return series == Series::kDaily; }
  // The bars or events of series (one that Offers); the daily bars by default.
  virtual HistoryReply FetchSeries(const std::string& symbol, Series series, int32_t first_day,
                                   int32_t last_day, Upstream& upstream) {
    (void)series;
    return FetchHistory(symbol, first_day, last_day, upstream);
  }
};

// What the gateway needs to know of a service before it makes one.
struct SourceInfo {
  const char* name;
  const char* base_url;     // scheme, host and any path prefix
  int per_minute;           // default pacing
  int per_day;              // 0: no daily limit
  int parallel;             // requests in flight at once
  const char* key_variable; // environment variable of its key, or null
  const char* key_header;   // the header that carries the key, up to the key itself
                            // ("Authorization: apikey "); null without a key
};

// The known services, in the order docs/server.md lists them; null for an unknown name.
const SourceInfo* FindSourceInfo(const std::string& name);
std::vector<std::string> SourceNames();

// The request-level outcome of a reply of a service that answers JSON or XML: kLimited for
// HTTP 429 or an HTML page, kFailed for no reply or a server error (5xx), kOk otherwise (the
// parser then reads the body, also that of a 404 that carries the service's error).
Outcome ClassifyReply(const HttpReply& reply, std::string* error);

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_SOURCE_H_
