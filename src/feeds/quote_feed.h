// The internet quote feed: refreshes the table from the CSV quote service, 30 symbols per
// request, with the quote cache file as the fallback of a failed pass.
//
// The base URL of the service is held only in scrambled form, in the library-wide
// QuoteSourceUrl, and unscrambled afresh for every request. It starts as the built-in URL; a
// value stored under "0x35f0" replaces it whenever it can be read (at construction and at the
// start of every refresh). Each request is the base URL followed directly by the batch's
// symbols, each escaped for the URL (web/symbol_escape.h), joined by "+".
#ifndef TNV_FEEDS_QUOTE_FEED_H_
#define TNV_FEEDS_QUOTE_FEED_H_

#include <cstdint>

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
  static constexpr int32_t kReplySize = 10240;
  static constexpr int32_t kBatchLimit = 30;
  static constexpr int32_t kTextSize = 512;

  // Reads the stored quote-source URL override from settings; requests go through fetcher.
  CQuoteFeed(CSettingsStore* settings, CFetcher* fetcher, CSymbolTable* table);
  ~CQuoteFeed();
  CQuoteFeed(const CQuoteFeed&) = delete;
  CQuoteFeed& operator=(const CQuoteFeed&) = delete;

  bool ok() const { return ReplyBuffer != nullptr; }

  // The next at most limit symbols from Cursor on into BatchText; false when none is left
  // (Cursor is then 0 again).
  bool NextBatch(int32_t limit);
  // One refresh pass; true when at least one batch was fetched and none failed. A failed
  // batch ends the pass and reloads the table from the quote cache file; a complete pass
  // saves the table to it.
  bool RefreshQuotes();
  // Writes one reply into the table, by the tag list of RequestUrl.
  void ParseQuoteReply(const char* reply);

  const char* request_url() const { return RequestUrl; }
  const char* batch_text() const { return BatchText; }
  int32_t cursor() const { return Cursor; }

 private:
  void ReadOverride();

  CSettingsStore* Settings;
  CFetcher* Fetcher;
  CSymbolTable* Table;
  char RequestUrl[kTextSize] = {};
  int32_t Cursor = 0;
  char BatchText[kTextSize] = {};
  char* ReplyBuffer;
  int32_t ReplySize = kReplySize;
};

}  // namespace tnv

#endif  // TNV_FEEDS_QUOTE_FEED_H_
