// The HTTP fetch: one blocking GET into the caller's buffer, with its numbered trace in the
// log, the raw headers of the last response kept in HeaderBuffer and, after a failed request,
// the user-facing message in LastMessage.
#ifndef TNV_WEB_FETCH_H_
#define TNV_WEB_FETCH_H_

#include <cstdint>

namespace tnv {

class CLog;
class Env;
class HttpRequest;

constexpr uint32_t kHeaderBufferSize = 1000;
constexpr uint32_t kConnectTimeoutMs = 15000;
constexpr uint32_t kStallLimitMs = 60000;
constexpr uint32_t kFetchLimitMs = 120000;
extern const char kServerUnreachable[];
extern const char kFetchUserAgent[];

// How a fetch ended, for the callers that keep what they fetched.
struct FetchOutcome {
  uint32_t status = 0;    // of the final response; 0 when none was obtained
  bool complete = false;  // the whole body arrived, or as much of it as the buffer holds
  // A complete body under a success (2xx) status.
  bool Succeeded() const { return complete && status >= 200 && status <= 299; }
};

class CFetcher {
 public:
  CFetcher(Env* env, CLog* log) : env_(env), log_(log) {}
  CFetcher(const CFetcher&) = delete;
  CFetcher& operator=(const CFetcher&) = delete;

  // GET url into buffer (size bytes): the body, at most size - 1 bytes, then zero bytes up to
  // size. Returns the number of body bytes; 0 when nothing was fetched. With outcome, also
  // tells how the transfer ended.
  int32_t FetchUrl(const char* url, char* buffer, uint32_t size, FetchOutcome* outcome = nullptr);

  // The last user-facing message: empty until a URL could not be opened.
  const char* LastMessage = "";
  // kHeaderBufferSize bytes once the first fetch has opened a URL, kept for the life of the
  // process.
  char* HeaderBuffer = nullptr;

 private:
  Env* const env_;
  CLog* const log_;
};

// Reads the body of request into buffer, at most room bytes, and returns the number read. A
// read of 0 bytes ends it (the end of the body, or the room used up); so does a failed read,
// with the bytes received until then. With complete, tells whether it ended without a failed
// read.
int32_t ReadAll(CLog& log, HttpRequest* request, char* buffer, uint32_t room,
                bool* complete = nullptr);

// The number of bytes equal to ch in the NUL-terminated text.
int32_t CountChar(const char* text, char ch);

// A fetch whose transfer receives nothing for this long ends with what it has (kStallLimitMs
// unless a test lowers it).
void SetFetchStallLimit(uint32_t milliseconds);

// A fetch still receiving this long after it began ends the same way, with what arrived
// (kFetchLimitMs unless a test lowers it), so a server that trickles cannot hold a call.
void SetFetchTimeLimit(uint32_t milliseconds);

}  // namespace tnv

#endif  // TNV_WEB_FETCH_H_
