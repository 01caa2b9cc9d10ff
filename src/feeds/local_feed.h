// The local quote source: the quote server on 127.0.0.1:16239, used when the settings reply
// switches it on. A refresh asks it for the last quotes of every symbol it knows, and each
// non-empty value of its reply replaces the field's value of the internet refresh.
//
// Its version text, library-wide, is requested until one is known and then kept for as long
// as the library stays loaded; a known version is also the sign that the server is there.
#ifndef TNV_FEEDS_LOCAL_FEED_H_
#define TNV_FEEDS_LOCAL_FEED_H_

#include <cstdint>

namespace tnv {

class CFetcher;
class CSymbolTable;

constexpr uint32_t kLocalVersionTextSize = 16;

// Empties the library-wide version text, as a fresh load of the library has it.
void ResetLocalVersionForTesting();

class CLocalFeed {
 public:
  static constexpr int32_t kReplySize = 10240;
  // The fixed columns of the quote reply, one tag letter each.
  static constexpr const char* kTagList = "abcdefghijklmnopqrs";

  // Requests go through fetcher.
  CLocalFeed(CFetcher* fetcher, CSymbolTable* table);
  ~CLocalFeed();
  CLocalFeed(const CLocalFeed&) = delete;
  CLocalFeed& operator=(const CLocalFeed&) = delete;

  bool ok() const { return ReplyBuffer != nullptr; }

  void SetLocalEnabled(bool enabled) { LocalEnabled = enabled; }
  bool IsLocalEnabled() const { return LocalEnabled; }
  // The server's version text; empty while none has been received.
  const char* LocalVersion();
  // One refresh from the local server; true when the quote request returned data.
  bool RefreshLocal();
  // Writes the values of a quote reply (four leading characters, then one CSV line per
  // symbol) into the table.
  void ParseLocalReply(const char* reply);

 private:
  CFetcher* Fetcher;
  CSymbolTable* Table;
  char* ReplyBuffer;
  int32_t ReplySize = kReplySize;
  bool LocalEnabled = false;
};

}  // namespace tnv

#endif  // TNV_FEEDS_LOCAL_FEED_H_
