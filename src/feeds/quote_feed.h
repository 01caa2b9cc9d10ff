// The internet quote feed: refreshes the table from the CSV quote service, 30 symbols per
// request, with the quote cache file as the fallback of a failed pass.
#ifndef TNV_FEEDS_QUOTE_FEED_H_
#define TNV_FEEDS_QUOTE_FEED_H_

#include <cstdint>

namespace tnv {

class CContext;
class CSymbolTable;

class CQuoteFeed {
 public:
  static constexpr int32_t kReplySize = 10240;
  static constexpr int32_t kBatchLimit = 30;

  // Reads the stored quote-source URL override.
  CQuoteFeed(CContext* context, CSymbolTable* table);
  ~CQuoteFeed();
  CQuoteFeed(const CQuoteFeed&) = delete;
  CQuoteFeed& operator=(const CQuoteFeed&) = delete;

  bool ok() const { return ReplyBuffer != nullptr; }

  // The next at most limit symbols from Cursor on into BatchText; false when none is left.
  bool NextBatch(int32_t limit);
  // One refresh pass; true when at least one batch was fetched and none failed.
  bool RefreshQuotes();
  // Writes one reply into the table, by the tag list of RequestUrl.
  void ParseQuoteReply(const char* reply);

  const char* request_url() const { return RequestUrl; }
  const char* batch_text() const { return BatchText; }
  int32_t cursor() const { return Cursor; }

 private:
  void ReadOverride();

  CContext* Context;
  CSymbolTable* Table;
  char RequestUrl[512] = {};
  int32_t Cursor = 0;
  char BatchText[512] = {};
  char* ReplyBuffer;
  int32_t ReplySize = kReplySize;
};

}  // namespace tnv

#endif  // TNV_FEEDS_QUOTE_FEED_H_
