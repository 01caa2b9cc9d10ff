// The local quote source: the quote server on 127.0.0.1:16239, used when the settings reply
// switches it on; its values overwrite those of the internet refresh.
#ifndef TNV_FEEDS_LOCAL_FEED_H_
#define TNV_FEEDS_LOCAL_FEED_H_

#include <cstdint>

namespace tnv {

class CContext;
class CSymbolTable;

class CLocalFeed {
 public:
  static constexpr int32_t kReplySize = 10240;

  CLocalFeed(CContext* context, CSymbolTable* table);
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
  void ParseLocalReply(const char* reply);

 private:
  CContext* Context;
  CSymbolTable* Table;
  char* ReplyBuffer;
  int32_t ReplySize = kReplySize;
  bool LocalEnabled = false;
};

}  // namespace tnv

#endif  // TNV_FEEDS_LOCAL_FEED_H_
