// The internet quote feed: refreshes the table from the CSV quote service, 30 symbols per
// request, with the quote cache file as the fallback of a failed pass.
//
// The base URL of the service is held only in scrambled form, in the library-wide
// QuoteSourceUrl, and unscrambled afresh for every request. It starts as the built-in URL; a
// value stored under "0x35f0" replaces it whenever it can be read (at construction and at the
// start of every refresh). Each request is the base URL followed directly by the batch's
// symbols, each escaped for the URL (web/symbol_escape.h), joined by "+". Up to
// BatchesInFlight() requests are in flight at once; their replies are taken in batch order, so
// the table, the cache file and the log come out as they do from one request after the other.
#ifndef TNV_FEEDS_QUOTE_FEED_H_
#define TNV_FEEDS_QUOTE_FEED_H_

#include <cstdint>
#include <memory>

#include "feeds/batch_flight.h"

namespace tnv {

class CFetcher;
class CSettingsStore;
class CSymbolTable;

constexpr uint32_t kQuoteSourceUrlSize = 512;
// The built-in base URL of the quote service, scrambled (with a scrambled terminator).
extern const char kBuiltInQuoteSourceUrl[];

// The library-wide scrambled base URL in force.
const char* QuoteSourceUrl();
// Puts the built-in base URL back, as a fresh load of the library has it.
void ResetQuoteSourceUrlForTesting();

class CQuoteFeed {
 public:
  static constexpr int32_t kReplySize = CBatchFlight::kReplySize;
  static constexpr int32_t kBatchLimit = 30;
  static constexpr int32_t kTextSize = CBatchFlight::kUrlSize;

  // Reads the stored quote-source URL override from settings; requests go through fetcher.
  CQuoteFeed(CSettingsStore* settings, CFetcher* fetcher, CSymbolTable* table);
  ~CQuoteFeed();
  CQuoteFeed(const CQuoteFeed&) = delete;
  CQuoteFeed& operator=(const CQuoteFeed&) = delete;

  bool ok() const { return Flight != nullptr && Flight->ok(); }

  // The next at most limit symbols from Cursor on into BatchText; false when none is left
  // (Cursor is then 0 again).
  bool NextBatch(int32_t limit);
  // One refresh pass; true when at least one batch was fetched and none failed. A failed
  // batch ends the pass and reloads the table from the quote cache file; a complete pass
  // saves the table to it. Batches requested beyond a failed one are dropped unread.
  bool RefreshQuotes();
  // Writes one reply into the table, by the tag list of RequestUrl.
  void ParseQuoteReply(const char* reply);

  const char* request_url() const { return RequestUrl; }
  const char* batch_text() const { return BatchText; }
  int32_t cursor() const { return Cursor; }

 private:
  void ReadOverride();
  // NextBatch behind a base URL of base_length characters.
  bool NextBatchBehind(int32_t limit, uint32_t base_length);
  // base (the unscrambled base URL, kTextSize bytes) and BatchText, in RequestUrl.
  void BuildRequestUrlFrom(const char* base);

  CSettingsStore* Settings;
  CSymbolTable* Table;
  char RequestUrl[kTextSize] = {};
  int32_t Cursor = 0;
  char BatchText[kTextSize] = {};
  // The batches in flight, with their reply buffers, allocated once.
  std::unique_ptr<CBatchFlight> Flight;
};

}  // namespace tnv

#endif  // TNV_FEEDS_QUOTE_FEED_H_
