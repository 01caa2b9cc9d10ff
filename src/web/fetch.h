// The HTTP fetch: one blocking GET into the caller's buffer, with its numbered trace in the
// log, the raw headers of the last response kept in HeaderBuffer and, after a failed request,
// the user-facing message in LastMessage.
#ifndef TNV_WEB_FETCH_H_
#define TNV_WEB_FETCH_H_

#include <cstdint>
#include <memory>

#include "support/log.h"

namespace tnv {

class Env;
class HttpRequest;
class HttpSession;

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

// An internet session kept across fetches, so that they reuse its connections: opened by the
// first fetch made through it, closed when it goes. One fetch at a time goes through it.
class CFetchSession {
 public:
  CFetchSession();
  ~CFetchSession();
  CFetchSession(const CFetchSession&) = delete;
  CFetchSession& operator=(const CFetchSession&) = delete;

  // Closes the session with its connections; the next fetch opens a new one.
  void Close();

 private:
  friend class CFetcher;
  friend class CHeldFetch;
  std::unique_ptr<HttpSession> session_;
};

class CFetcher {
 public:
  CFetcher(Env* env, CLog* log) : env_(env), log_(log) {}
  CFetcher(const CFetcher&) = delete;
  CFetcher& operator=(const CFetcher&) = delete;

  // GET url into buffer (size bytes): the body, at most size - 1 bytes, then zero bytes up to
  // size. Returns the number of body bytes; 0 when nothing was fetched. With outcome, also
  // tells how the transfer ended. Without a kept session, the fetch opens an internet session
  // of its own and closes it again.
  int32_t FetchUrl(const char* url, char* buffer, uint32_t size, FetchOutcome* outcome = nullptr) {
    return FetchUrl(nullptr, url, buffer, size, outcome);
  }
  int32_t FetchUrl(CFetchSession* kept, const char* url, char* buffer, uint32_t size,
                   FetchOutcome* outcome = nullptr);

  Env* env() const { return env_; }
  CLog* log() const { return log_; }

  // The last user-facing message: empty until a URL could not be opened.
  const char* LastMessage = "";
  // The raw headers of the last response, at most kHeaderBufferSize - 1 characters and a NUL:
  // null until the first fetch has opened a URL, then kept for the life of the fetcher.
  const char* HeaderBuffer() const { return header_buffer_.get(); }
  // The kHeaderBufferSize bytes behind HeaderBuffer, allocated on first use; null when no
  // memory is left.
  char* HeaderBlock();

 private:
  Env* const env_;
  CLog* const log_;
  std::unique_ptr<char[]> header_buffer_;
};

// A fetch for another thread. Run does what FetchUrl does but keeps its log entries, the
// headers and the failure message to itself; Apply, on the fetcher's thread, then writes the
// entries to the log and sets HeaderBuffer and LastMessage as FetchUrl would have. Runs and
// applies (or discards) alternate; a run logs by the level that the fetcher's log had at the
// last apply or discard.
class CHeldFetch {
 public:
  explicit CHeldFetch(CFetcher* fetcher);
  CHeldFetch(const CHeldFetch&) = delete;
  CHeldFetch& operator=(const CHeldFetch&) = delete;

  int32_t Run(CFetchSession* kept, const char* url, char* buffer, uint32_t size);
  void Apply();
  // Forgets what the last run held and takes the fetcher's logging level.
  void Discard();

 private:
  CFetcher* const fetcher_;
  CLog log_;
  char headers_[kHeaderBufferSize];
  bool opened_ = false;
  bool unreachable_ = false;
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
