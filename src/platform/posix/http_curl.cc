// The HTTP client of Linux: libcurl, driven through its multi interface so that a request
// returns once the headers of the final response are in and the body is then pulled in pieces
// of the caller's size. It behaves like WinINet wherever a caller could tell: redirects are
// followed and only the headers of the last response are kept, proxies come from the
// environment, certificates are verified, the status line reads "HTTP/1.1 ...". The pending
// system error (errno) is cleared after every operation that succeeds and set to the nearest
// errno value after one that fails, as WinINet leaves GetLastError.
#include <curl/curl.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <new>

#include "platform/posix/posix_parts.h"

namespace tnv {
namespace posix {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kHeaderKeep = 8192;   // header bytes kept of the final response
constexpr int kPollSliceMs = 100;        // one wait of the transfer loop
constexpr uint32_t kAgentRoom = 256;
constexpr const char* kProtocols = "http,https,ftp";
// A page must not send the library to another protocol.
constexpr const char* kRedirectProtocols = "http,https";

int ErrnoOf(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return 0;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return EHOSTUNREACH;
    case CURLE_COULDNT_CONNECT:
      return ECONNREFUSED;
    case CURLE_OPERATION_TIMEDOUT:
      return ETIMEDOUT;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
      return ECONNRESET;
    case CURLE_TOO_MANY_REDIRECTS:
      return ELOOP;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return EINVAL;
    case CURLE_OUT_OF_MEMORY:
      return ENOMEM;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
      return EPROTO;
    default:
      return EIO;
  }
}

// A multi handle, shared by a session and its requests: its connection cache keeps the
// connection of one request for the session's next, and it keeps the easy handle of a finished
// request for the next one, as a command-line client keeps its one handle (every request sets
// all of its options again). Counted: it goes with the last of them, so a request may outlive
// its session.
class MultiHandle {
 public:
  explicit MultiHandle(CURLM* multi) : multi_(multi) {}

  // The kept easy handle, or a new one (*fresh; nullptr when there is none to be had).
  CURL* TakeEasy(bool* fresh) {
    CURL* easy = spare_.exchange(nullptr);
    *fresh = easy == nullptr;
    return easy != nullptr ? easy : curl_easy_init();
  }
  // Keeps easy (out of the multi handle, its transfer finished) for the next request, or ends
  // it when one is kept already.
  void KeepEasy(CURL* easy) {
    CURL* none = nullptr;
    if (!spare_.compare_exchange_strong(none, easy)) curl_easy_cleanup(easy);
  }
  MultiHandle(const MultiHandle&) = delete;
  MultiHandle& operator=(const MultiHandle&) = delete;

  CURLM* multi() const { return multi_; }
  MultiHandle* Ref() {
    users_.fetch_add(1);
    return this;
  }
  void Unref() {
    if (users_.fetch_sub(1) == 1) delete this;
  }

 private:
  ~MultiHandle() {
    CURL* easy = spare_.exchange(nullptr);
    if (easy != nullptr) curl_easy_cleanup(easy);
    curl_multi_cleanup(multi_);
  }

  CURLM* const multi_;
  std::atomic<int> users_{1};
  std::atomic<CURL*> spare_{nullptr};
};

// One GET on its own easy handle, driven through the multi handle of its session. The body goes
// straight into the destination of the read in progress; what a delivery brings beyond it
// waits in a pending piece (at most one delivery of libcurl), and further deliveries pause the
// transfer until the next read, so a long body is never read ahead.
class CurlRequest final : public HttpRequest {
 public:
  explicit CurlRequest(MultiHandle* shared) : shared_multi_(shared->Ref()), multi_(shared->multi()) {}
  CurlRequest(const CurlRequest&) = delete;
  CurlRequest& operator=(const CurlRequest&) = delete;

  ~CurlRequest() override {
    if (added_) curl_multi_remove_handle(multi_, easy_);
    if (easy_ != nullptr) {
      // Only a handle whose transfer has ended goes to the next request.
      if (added_ && done_) {
        shared_multi_->KeepEasy(easy_);
      } else {
        curl_easy_cleanup(easy_);
      }
    }
    free(pending_);
    shared_multi_->Unref();
  }

  bool Start(const char* raw_url, const char* agent, uint32_t connect_ms, uint32_t receive_ms,
             uint32_t transfer_ms) {
    receive_limit_ = std::chrono::milliseconds(receive_ms);
    transfer_end_ = Clock::now() + std::chrono::milliseconds(transfer_ms);
    // WinINet sends a space of the path or query as %20; libcurl would refuse the URL.
    size_t length = 0;
    for (const char* p = raw_url; *p != '\0'; ++p) length += *p == ' ' ? 3 : 1;
    char* url = static_cast<char*>(malloc(length + 1));
    if (url == nullptr) return false;
    char* out = url;
    for (const char* p = raw_url; *p != '\0'; ++p) {
      if (*p == ' ') {
        memcpy(out, "%20", 3);
        out += 3;
      } else {
        *out++ = *p;
      }
    }
    *out = '\0';
    bool fresh = false;
    easy_ = shared_multi_->TakeEasy(&fresh);
    if (easy_ == nullptr) {
      free(url);
      return false;
    }
    // A kept handle keeps its options: only those of this request are set again.
    bool ok = curl_easy_setopt(easy_, CURLOPT_URL, url) == CURLE_OK &&
              curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS,
                               static_cast<long>(connect_ms)) == CURLE_OK &&
              curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this) == CURLE_OK &&
              curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this) == CURLE_OK &&
              (!fresh || SetSessionOptions(agent));
    free(url);  // libcurl keeps its own copy
    if (!ok) return false;
    added_ = curl_multi_add_handle(multi_, easy_) == CURLM_OK;
    return added_;
  }

  // The options that every request of a session sets alike (agent: the session's own).
  bool SetSessionOptions(const char* agent) {
    return curl_easy_setopt(easy_, CURLOPT_USERAGENT, agent) == CURLE_OK &&
           curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, kProtocols) == CURLE_OK &&
           curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, kRedirectProtocols) ==
               CURLE_OK &&
           curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
           curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects)) ==
               CURLE_OK &&
           curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1) == CURLE_OK &&
           curl_easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK &&
           curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
           curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlRequest::OnHeader) == CURLE_OK &&
           curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlRequest::OnBody) == CURLE_OK;
  }

  // Runs the transfer until the headers of the final response are in. False when no response
  // was obtained.
  bool AwaitHeaders() {
    last_data_ = Clock::now();
    Pump(&CurlRequest::HeadersReady);
    if (!headers_done_) {
      errno = stalled_ ? ETIMEDOUT : (done_ ? ErrnoOf(result_) : EIO);
      if (errno == 0) errno = EIO;
      return false;
    }
    errno = 0;
    return true;
  }

  bool QueryRawHeaders(char* out, uint32_t room, uint32_t* length) override {
    if (room == 0) {
      *length = header_total_ + 1;
      return false;
    }
    uint32_t kept = std::min(header_len_, kHeaderKeep);
    uint32_t copy = std::min(kept, room - 1);
    memcpy(out, headers_, copy);
    out[copy] = '\0';
    if (header_total_ >= room || header_total_ > kept) {
      *length = header_total_ + 1;
      errno = ENOBUFS;
      return false;
    }
    *length = copy;
    errno = 0;
    return true;
  }

  bool Read(char* dst, uint32_t room, uint32_t* got) override {
    *got = 0;
    if (room == 0) {
      errno = 0;
      return true;
    }
    dst_ = dst;
    room_ = room;
    copied_ = TakePending(dst, room);
    if (copied_ < room_ && !done_ && !stalled_) {
      last_data_ = Clock::now();
      if (paused_) {
        paused_ = false;
        curl_easy_pause(easy_, CURLPAUSE_CONT);  // may deliver at once
      }
      Pump(&CurlRequest::ReadReady);
    }
    *got = copied_;
    dst_ = nullptr;
    room_ = copied_ = 0;
    if (stalled_) {
      errno = ETIMEDOUT;
      return false;
    }
    if (*got == 0 && done_ && result_ != CURLE_OK && PendingSize() == 0) {
      errno = ErrnoOf(result_);
      return false;
    }
    errno = 0;
    return true;
  }

  uint32_t StatusCode() override {
    long status = 0;
    if (curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return 0;
    return status > 0 && status < 1000 ? static_cast<uint32_t>(status) : 0;
  }

 private:
  static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
    return static_cast<CurlRequest*>(self)->Header(data, size * count);
  }

  static size_t OnBody(char* data, size_t size, size_t count, void* self) {
    return static_cast<CurlRequest*>(self)->Body(data, size * count);
  }

  size_t Header(const char* data, size_t length) {
    last_data_ = Clock::now();
    if (length >= 5 && memcmp(data, "HTTP/", 5) == 0) {
      // A new response (after a redirect or an interim 1xx): only the last one counts.
      header_len_ = header_total_ = 0;
      has_location_ = false;
      headers_done_ = false;
    }
    if (length >= 9 && strncasecmp(data, "Location:", 9) == 0) has_location_ = true;
    size_t take = std::min<size_t>(length, kHeaderKeep - header_len_);
    memcpy(headers_ + header_len_, data, take);
    header_len_ += static_cast<uint32_t>(take);
    uint64_t total = static_cast<uint64_t>(header_total_) + length;
    header_total_ = static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX - 1));
    bool blank = (length == 2 && data[0] == '\r' && data[1] == '\n') ||
                 (length == 1 && data[0] == '\n');
    if (blank) {
      long status = 0;
      curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
      bool interim = status >= 100 && status < 200;
      bool followed = IsRedirectStatus(status) && has_location_;
      if (!interim && !followed) headers_done_ = true;
    }
    return length;
  }

  size_t Body(const char* data, size_t length) {
    if (PendingSize() > 0) {
      paused_ = true;
      return CURL_WRITEFUNC_PAUSE;  // delivered again after the next unpause
    }
    last_data_ = Clock::now();
    headers_done_ = true;
    size_t take = 0;
    if (dst_ != nullptr) {
      take = std::min<size_t>(length, room_ - copied_);
      memcpy(dst_ + copied_, data, take);
      copied_ += static_cast<uint32_t>(take);
    }
    if (take < length) {
      // The rest of this delivery waits for the next read (pending_ is empty here).
      size_t rest = length - take;
      if (rest > pending_room_) {
        char* bigger = static_cast<char*>(realloc(pending_, rest));
        if (bigger == nullptr) return CURL_WRITEFUNC_ERROR;
        pending_ = bigger;
        pending_room_ = rest;
      }
      memcpy(pending_, data + take, rest);
      pending_len_ = rest;
      pending_pos_ = 0;
    }
    return length;
  }

  size_t PendingSize() const { return pending_len_ - pending_pos_; }

  uint32_t TakePending(char* dst, uint32_t room) {
    size_t take = std::min<size_t>(PendingSize(), room);
    if (take > 0) memcpy(dst, pending_ + pending_pos_, take);
    pending_pos_ += take;
    if (PendingSize() == 0) pending_len_ = pending_pos_ = 0;
    return static_cast<uint32_t>(take);
  }

  bool HeadersReady() const { return headers_done_; }
  bool ReadReady() const { return copied_ == room_; }

  // Drives the transfer until ready() holds, it has finished, nothing has arrived for the
  // receive limit, or the transfer limit has passed (then stalled_).
  void Pump(bool (CurlRequest::*ready)() const) {
    for (;;) {
      int running = 0;
      curl_multi_perform(multi_, &running);
      CollectDone();
      if (done_ || (this->*ready)()) return;
      Clock::time_point now = Clock::now();
      if (now - last_data_ >= receive_limit_ || now >= transfer_end_) {
        stalled_ = true;
        return;
      }
      auto left = std::min(receive_limit_ - (now - last_data_), transfer_end_ - now);
      long slice = std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1;
      int ready_fds = 0;
      curl_multi_poll(multi_, nullptr, 0, static_cast<int>(std::min<long>(slice, kPollSliceMs)),
                      &ready_fds);
    }
  }

  void CollectDone() {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg != CURLMSG_DONE || message->easy_handle != easy_) continue;
      done_ = true;
      result_ = message->data.result;
      if (result_ == CURLE_OK) headers_done_ = true;
    }
  }

  MultiHandle* const shared_multi_;
  CURLM* const multi_;
  CURL* easy_ = nullptr;
  bool added_ = false;
  std::chrono::milliseconds receive_limit_{0};
  Clock::time_point last_data_{};
  Clock::time_point transfer_end_{};

  char headers_[kHeaderKeep];
  uint32_t header_len_ = 0;
  uint32_t header_total_ = 0;
  bool has_location_ = false;
  bool headers_done_ = false;

  char* dst_ = nullptr;
  uint32_t room_ = 0;
  uint32_t copied_ = 0;
  char* pending_ = nullptr;  // at most one delivery of libcurl (malloc)
  size_t pending_room_ = 0;
  size_t pending_len_ = 0;
  size_t pending_pos_ = 0;
  bool paused_ = false;

  bool done_ = false;
  bool stalled_ = false;
  CURLcode result_ = CURLE_OK;
};

// The settings of one internet session and its multi handle, which keeps the connections of
// its requests (one at a time) for the next.
class CurlSession final : public HttpSession {
 public:
  CurlSession(const char* agent, MultiHandle* multi) : multi_(multi) {
    strncpy(agent_, agent, kAgentRoom - 1);
    agent_[kAgentRoom - 1] = '\0';
  }
  ~CurlSession() override { multi_->Unref(); }
  CurlSession(const CurlSession&) = delete;
  CurlSession& operator=(const CurlSession&) = delete;

  void SetConnectTimeout(uint32_t milliseconds) override {
    connect_ms_ = milliseconds;
    errno = 0;
  }
  void SetReceiveTimeout(uint32_t milliseconds) override {
    receive_ms_ = milliseconds;
    errno = 0;
  }
  void SetTransferTimeout(uint32_t milliseconds) override {
    transfer_ms_ = milliseconds;
    errno = 0;
  }

  std::unique_ptr<HttpRequest> OpenUrl(const char* url) override {
    auto request = std::make_unique<CurlRequest>(multi_);
    if (!request->Start(url, agent_, connect_ms_, receive_ms_, transfer_ms_)) {
      errno = EINVAL;
      return nullptr;
    }
    if (!request->AwaitHeaders()) return nullptr;
    return request;
  }

 private:
  MultiHandle* const multi_;
  char agent_[kAgentRoom];
  uint32_t connect_ms_ = 60000;
  uint32_t receive_ms_ = 60000;
  uint32_t transfer_ms_ = 120000;
};

}  // namespace

std::unique_ptr<HttpSession> OpenCurlSession(const char* user_agent) {
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    errno = ENOMEM;
    return nullptr;
  }
  CURLM* multi = curl_multi_init();
  MultiHandle* shared = nullptr;
  if (multi != nullptr) {
    shared = new (std::nothrow) MultiHandle(multi);
    if (shared == nullptr) curl_multi_cleanup(multi);
  }
  if (shared == nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  errno = 0;
  return std::make_unique<CurlSession>(user_agent, shared);
}

}  // namespace posix
}  // namespace tnv
