// The gateway between the library's protocols and the public quote services. A quote request
// is answered within a bound from what the cache holds, fresh or stale (nothing for a symbol
// never fetched), while the symbols that need it are fetched in the background: each at most
// once per quote TTL. Every fetch, of a quote or of a history, is a flight of its key (the
// symbol, or the symbol, series and range): the first request leads it, every request that
// wants the same key meanwhile waits for it and receives its result, and only that key's
// waiters are woken when it ends.
// One router sends a key to the first source of the list that can take it (it has a form for
// the symbol and offers the series, has not said lately that it does not know the symbol, is
// not backing off); when that source fails, says it does not know the symbol or asks to slow
// down, the key moves on to the next one, and without one left a quote keeps its last known
// value and a history its stale copy. Quotes go through each source's lane (its queue, its
// workers, its pacing and its back-off); a history request is fetched by the request itself,
// within the same pacing and back-off.
// TTLs, pacing and back-off run on the steady clock; the wall clock only dates what is shown
// and what the cache file keeps across restarts.
// The gateway remembers at most max_symbols symbols: beyond them, those asked for least
// recently are forgotten (their last values stay in the cache file, which serves them again),
// so that no stream of distinct symbols makes it grow without bound.
#ifndef TNV_SERVER_GATEWAY_GATEWAY_H_
#define TNV_SERVER_GATEWAY_GATEWAY_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/gateway/clock.h"
#include "server/gateway/http_get.h"
#include "server/gateway/quote.h"
#include "server/gateway/quote_store.h"
#include "server/gateway/single_flight.h"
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
  const Clock* clock = nullptr;                  // null: the system's clocks
  std::function<std::unique_ptr<QuoteStore>()> make_store;  // null: a plain QuoteStore
};

struct CachedQuote {
  Quote quote;
  std::string source;
  int64_t fetched_ms = 0;  // unix milliseconds (wall clock)
  bool stale = false;      // older than the quote TTL (steady clock)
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
  int64_t last_error_ms = 0;      // unix milliseconds
  int64_t backoff_until_ms = 0;  // unix milliseconds; 0: not backing off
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
  int waiting = 0;  // requests waiting for a download that another one leads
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

  // The history CSV of symbol (the series' bars or events) for the days first_day to last_day
  // (YYYYMMDD), from the cache when fresh, or from one download (shared with concurrent
  // requests for the same series and range, which receive its result) that may take up to
  // history_within_ms; a stale copy when the download fails.
  HistoryAnswer History(const std::string& symbol, int32_t first_day, int32_t last_day,
                        Series series = Series::kDaily);

  GatewayStatus Status();

  // Why symbol has no value, in the user's words: the service's error and when it is asked
  // again ("yahoo: Could not resolve host: query1.finance.yahoo.com (retrying in 14 s)"),
  // "unknown to every source (yahoo, ecb)", "offline, and not in the cache"; empty when it has
  // a value. Asks no service and remembers nothing.
  std::string Reason(const std::string& symbol);

 private:
  struct Entry;
  struct Lane;
  // What a quote's flight ends with: the symbol's quote then (the last known one after a
  // failure; none when there never was one).
  struct QuoteResult {
    std::optional<Quote> quote;
    std::string source;
    int64_t fetched_wall_ms = 0;  // unix
    int64_t fetched_ms = 0;       // steady
    uint64_t revision = 0;
  };

  explicit Gateway(const GatewayOptions& options);
  int64_t Now() const { return clock_.SteadyMs(); }
  // The real steady time point of the steady time at_ms of clock_, for the bounds of waits.
  std::chrono::steady_clock::time_point WaitPoint(int64_t at_ms) const;
  void LoadCache();
  // The entry of symbol, made (with its value from the cache file, if any) when there is none.
  Entry& EntryOf(const std::string& symbol);
  // Forgets the symbols asked for least recently, down to max_symbols, but none that a request
  // waits for or a source is fetching.
  void Forget();
  void Work(Lane* lane);

  // The router: the index of the first lane from first on that takes symbol (for series, or
  // for a quote when series is null), lanes_.size() when none does; passed collects the lanes
  // skipped because they back off.
  size_t NextLane(const std::string& symbol, const Series* series, size_t first, int64_t now,
                  std::string* passed);
  // What a source's answer about symbol does to its lane: a service-level failure backs it
  // off, anything else ends the back-off; an unknown symbol is not asked of it again for a
  // while; other errors are noted. Returns the error as shown ("yahoo: unknown symbol").
  std::string Judge(Lane* lane, const std::string& symbol, Outcome outcome,
                    int64_t retry_after_ms, const std::string& error, const char* what,
                    int64_t now);

  // Sends symbol's quote to the first lane from index first that takes it, or settles it.
  void Route(const std::string& symbol, Entry* entry, size_t first, int64_t now);
  void RerouteQueue(Lane* lane, int64_t now);
  // Serves the quotes of a batch's answer; applied receives the revision each quote got.
  void Apply(Lane* lane, const std::vector<std::string>& batch, const QuoteBatch& result,
             std::map<std::string, uint64_t>* applied);
  // Serves the enriched quotes of those applied, unless fetched again meanwhile, and collects
  // the quotes applied to be stored.
  void Refine(Lane* lane, const QuoteBatch& enriched, const std::map<std::string, uint64_t>& applied,
              std::vector<StoredQuote>* to_store);
  QuoteResult ResultOf(const Entry& entry) const;
  // source: the name of the source that answered.
  HistoryAnswer FetchHistory(const std::string& symbol, Series series, int32_t first_day,
                             int32_t last_day, std::string* source);
  // Whether the stored history, fetched at fetched_ms (unix), is younger than the TTL.
  bool HistoryFresh(const std::string& key, int64_t fetched_ms);
  void NoteError(Lane* lane, const std::string& error);
  std::string Scrub(std::string text) const;

  GatewayOptions options_;
  const Clock& clock_;
  std::unique_ptr<QuoteStore> store_;
  std::atomic<bool> cancel_{false};
  SingleFlight<std::string, QuoteResult> quote_flights_;  // by symbol
  SingleFlight<std::string, HistoryAnswer> history_flights_;  // by symbol, series and range

  std::mutex mutex_;  // guards everything below
  bool stopping_ = false;
  std::condition_variable stopped_;  // stopping_ became true
  std::unordered_map<std::string, Entry> entries_;
  uint64_t revisions_ = 0;  // the last revision given to a quote
  std::vector<std::unique_ptr<Lane>> lanes_;
  // When each history downloaded by this process was fetched (steady); a copy from an earlier
  // run is judged by its stored date.
  std::unordered_map<std::string, int64_t> history_fetched_;
};

// The status as the JSON text of /status (keys never appear in it).
std::string StatusJson(const GatewayStatus& status);

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_GATEWAY_H_
