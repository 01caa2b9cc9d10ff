// The gateway's cache on disk, one SQLite file, so that a restart or a day offline still
// serves the last known values: the last quote of every symbol and the history of every
// symbol and range asked for. Every statement binds its values; a second process waits for
// the file (busy timeout) instead of failing. Thread-safe.
#ifndef TNV_SERVER_GATEWAY_QUOTE_STORE_H_
#define TNV_SERVER_GATEWAY_QUOTE_STORE_H_

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "server/gateway/quote.h"

struct sqlite3;

namespace gateway {

struct StoredQuote {
  std::string symbol;
  std::string source;
  int64_t fetched_ms = 0;  // unix milliseconds
  Quote quote;
};

struct StoredHistory {
  std::string source;
  int64_t fetched_ms = 0;
  std::string csv;
};

class QuoteStore {
 public:
  QuoteStore() = default;
  QuoteStore(const QuoteStore&) = delete;
  QuoteStore& operator=(const QuoteStore&) = delete;
  virtual ~QuoteStore();

  // Opens (creating the folder, mode 0700, and the file) path; ":memory:" keeps nothing.
  bool Open(const std::string& path, std::string* error);

  // Writes fail when the disk is full or the file is locked too long; the caller's values
  // stay good.
  virtual bool PutQuote(const StoredQuote& quote);
  // The stored quote of symbol; false when there is none.
  bool GetQuote(const std::string& symbol, StoredQuote* quote);
  // Every stored quote, in no particular order.
  void ForEachQuote(const std::function<void(const StoredQuote&)>& fn);

  // symbol names the series too: the symbol alone for daily bars, else HistoryStoreName's.
  virtual bool PutHistory(const std::string& symbol, int32_t first_day, int32_t last_day,
                  const StoredHistory& history);
  bool GetHistory(const std::string& symbol, int32_t first_day, int32_t last_day,
                  StoredHistory* history);

  // Histories fetched before cutoff_ms are forgotten.
  void ForgetHistoriesBefore(int64_t cutoff_ms);

 private:
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
};

// The name under which a history of symbol is kept: the symbol for daily bars, and for another
// series the symbol, a space and the series' name ("MSFT dividends"), so that every series has
// rows of its own and the daily ones keep theirs.
std::string HistoryStoreName(const std::string& symbol, Series series);

// A quote as the compact JSON text the store keeps, and back (false for a text that is not one).
std::string QuoteToJson(const Quote& quote);
bool QuoteFromJson(const std::string& text, Quote* quote);

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_QUOTE_STORE_H_
