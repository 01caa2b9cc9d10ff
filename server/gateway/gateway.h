// The gateway between the library's protocols and the public quote services. A quote request
// is answered within a bound from what the cache holds, fresh or stale (nothing for a symbol
// never fetched), while the symbols that need it are fetched in the background: each at most
// once per quote TTL, a symbol already on its way shared by every request that wants it.
// Each source has a lane: its queue of symbols, its workers, its pacing and its back-off. A
// symbol goes to the first source of the list that can take it (it has a form for it, has not
// said lately that it does not know it, is not backing off); when that source fails, says it
// does not know the symbol or asks to slow down, the symbol moves on to the next one, and
// without one left it keeps its last known value.
// The gateway remembers at most max_symbols symbols: beyond them, those asked for least
// recently are forgotten (their last values stay in the cache file, which serves them again),
// so that no stream of distinct symbols makes it grow without bound.
#ifndef TNV_SERVER_GATEWAY_GATEWAY_H_
#define TNV_SERVER_GATEWAY_GATEWAY_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/gateway/http_get.h"
#include "server/gateway/quote.h"
#include "server/gateway/quote_store.h"
#include "server/gateway/source.h"

namespace gateway {

// Makes the client of the service of that name (null for an unknown name).
using SourceFactory = std::unique_ptr<Source> (*)(const std::string& name);

struct GatewayOptions {
  std::vector<std::string> sources;              // upstream sources, in the order asked
  std::map<std::string, std::string> base_urls;  // replaced addresses, by source
  std::map<std::string, int> per_minute;         // replaced pacing, by source
  std::map<std::string, int> per_day;            // replaced daily limits (0: none), by source
  std::map<std::string, std::string> keys;       // keys, by source; never shown
  int64_t quote_ttl_ms = 60 * 1000;
  int64_t history_ttl_ms = 12 * 3600 * 1000;
  int64_t answer_within_ms = 5000;
  int64_t history_within_ms = 30 * 1000;
  int64_t unknown_memory_ms = 3600 * 1000;       // how long "unknown symbol" is believed
  size_t max_symbols = 10000;                    // symbols kept in memory
  bool offline = false;                          // answer from the cache alone
  bool verbose = false;                          // one stderr line per upstream request
  std::string cache_path;                        // ":memory:" keeps nothing on disk
  HttpLimits http;
};

struct CachedQuote {
  Quote quote;
  std::string source;
  int64_t fetched_ms = 0;  // unix milliseconds
  bool stale = false;      // older than the quote TTL
  uint64_t revision = 0;   // changes whenever the quote does; never 0
};

struct HistoryAnswer {
  enum Kind { kCsv, kUnknown, kUnavailable };
  Kind kind = kUnavailable;
  std::string csv;
  bool stale = false;
  std::string error;  // for kUnknown and kUnavailable
};

struct SourceStatus {
  std::string name, base_url;
  int64_t requests = 0;
  int per_minute = 0, per_day = 0;
  size_t queued = 0;
  std::string last_error;
  int64_t last_error_ms = 0;
  int64_t backoff_until_ms = 0;  // 0: not backing off
  int failures = 0;              // in a row
};

struct SymbolStatus {
  std::string symbol, source;
  std::string filled_by;  // the source's services that gave the values ("quote+summary")
  bool has_value = false;
  std::optional<double> price;
  int decimals = -1;
  std::string currency;
  int64_t fetched_ms = 0;
  int64_t market_time = 0;
  bool stale = false;
  bool fetching = false;
  std::string last_error;
};

struct GatewayStatus {
  int64_t now_ms = 0;
  bool offline = false;
  int64_t quote_ttl_ms = 0, history_ttl_ms = 0, answer_within_ms = 0;
  std::vector<SourceStatus> sources;
  std::vector<SymbolStatus> symbols;  // by symbol
};

class Gateway {
 public:
  // Opens the cache and starts each source's workers; null, with a reason, for an unknown
  // source, a source without its key or a cache that cannot be opened.
  static std::unique_ptr<Gateway> Start(const GatewayOptions& options, SourceFactory make_source,
                                        std::string* error);
  ~Gateway();  // ends the transfers in progress and stops the workers
  Gateway(const Gateway&) = delete;
  Gateway& operator=(const Gateway&) = delete;

  // The cached quote of each symbol (in the order asked), after waiting at most
  // answer_within_ms for the fetches that the request starts or shares.
  std::vector<std::optional<CachedQuote>> Quotes(const std::vector<std::string>& symbols);

  // The history CSV of symbol for the days first_day to last_day (YYYYMMDD), from the cache
  // when fresh, or from one download (shared with concurrent requests for the same range)
  // that may take up to history_within_ms; a stale copy when the download fails.
  HistoryAnswer History(const std::string& symbol, int32_t first_day, int32_t last_day);

  GatewayStatus Status();

  // Why symbol has no value, in the user's words: the service's error and when it is asked
  // again ("yahoo: Could not resolve host: query1.finance.yahoo.com (retrying in 14 s)"),
  // "unknown to every source (yahoo, ecb)", "offline, and not in the cache"; empty when it has
  // a value. Asks no service and remembers nothing.
  std::string Reason(const std::string& symbol);

 private:
  struct Entry;
  struct Lane;

  explicit Gateway(const GatewayOptions& options);
  void LoadCache();
  // The entry of symbol, made (with its value from the cache file, if any) when there is none.
  Entry& EntryOf(const std::string& symbol);
  // Forgets the symbols asked for least recently, down to max_symbols, but none that a request
  // waits for or a source is fetching.
  void Forget();
  void Work(Lane* lane);
  // Sends symbol to the first lane from index first that can take it, or settles it.
  void Route(const std::string& symbol, Entry* entry, size_t first, int64_t now);
  void RerouteQueue(Lane* lane, int64_t now);
  void Apply(Lane* lane, const std::vector<std::string>& batch, const QuoteBatch& result,
             int64_t now, std::vector<StoredQuote>* to_store);
  bool TakesSymbol(Lane* lane, const std::string& symbol, int64_t now);
  HistoryAnswer FetchHistory(const std::string& symbol, int32_t first_day, int32_t last_day);
  void NoteError(Lane* lane, const std::string& error, int64_t now);
  std::string Scrub(std::string text) const;

  GatewayOptions options_;
  QuoteStore store_;
  std::atomic<bool> cancel_{false};

  std::mutex mutex_;  // guards everything below
  bool stopping_ = false;
  std::condition_variable settled_;  // a symbol or history left its fetch
  std::unordered_map<std::string, Entry> entries_;
  uint64_t revisions_ = 0;  // the last revision given to a quote
  std::vector<std::unique_ptr<Lane>> lanes_;
  std::set<std::string> histories_in_flight_;
};

// The status as the JSON text of /status (keys never appear in it).
std::string StatusJson(const GatewayStatus& status);

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_GATEWAY_H_
