// CFetcher::FetchUrl: one blocking HTTP GET into the caller's buffer, with its numbered trace
// in the log, the raw headers kept in HeaderBuffer and the body logged after the summary line.
#include "web/fetch.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/env.h"
#include "support/log.h"

namespace tnv {

const char kServerUnreachable[] = "Server unreachable. Check Internet connection.";
const char kFetchUserAgent[] =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 1.0.3705; .NET CLR "
    "1.1.4322)";

namespace {

constexpr const char kSummaryFormat[] =
    "Test build 5 %s: Read %d. Bufsize=%d strlen=%d Symbols quoted=%d\r\n";

uint32_t g_stall_limit_ms = kStallLimitMs;
uint32_t g_fetch_limit_ms = kFetchLimitMs;

// Where a fetch keeps the raw headers: a block of kHeaderBufferSize bytes of its own, or the
// fetcher's HeaderBlock, allocated only once a URL has been opened.
struct HeaderTarget {
  char* block = nullptr;
  CFetcher* fetcher = nullptr;
};

// Copies the raw headers of request into the target's block: at most kHeaderBufferSize - 1
// characters and a NUL, NULs turned into spaces so that a text search sees every line.
void CaptureHeaders(const HeaderTarget& target, HttpRequest* request) {
  char* headers = target.block != nullptr ? target.block : target.fetcher->HeaderBlock();
  if (headers == nullptr) return;
  uint32_t length = 0;
  bool fitted = request->QueryRawHeaders(headers, kHeaderBufferSize, &length);
  if (!fitted) length = length >= kHeaderBufferSize ? kHeaderBufferSize - 1 : 0;
  if (length > kHeaderBufferSize - 1) length = kHeaderBufferSize - 1;
  for (uint32_t i = 0; i < length; ++i) {
    if (headers[i] == '\0') headers[i] = ' ';
  }
  headers[length] = '\0';
}

// The steps of one fetch, with the trace in log. The headers go to *headers (see
// CaptureHeaders); *unreachable tells that the URL could not be opened, *outcome how the
// transfer ended. With kept, the session it holds is used (and opened when there is none yet)
// and stays open; otherwise the fetch opens its own.
int32_t Fetch(Env* env, CLog& log, std::unique_ptr<HttpSession>* kept, const char* url,
              char* buffer, uint32_t size, const HeaderTarget& headers, bool* unreachable,
              FetchOutcome* outcome) {
  *unreachable = false;
  *outcome = FetchOutcome();
  log.LogText(3, "RP1");
  std::unique_ptr<HttpSession> own;
  std::unique_ptr<HttpSession>& session = kept != nullptr ? *kept : own;
  if (session == nullptr) session = env->OpenSession(kFetchUserAgent);
  log.LogLastError(3, "RP2");
  if (session != nullptr) {
    session->SetConnectTimeout(kConnectTimeoutMs);
    session->SetReceiveTimeout(g_stall_limit_ms);
    session->SetTransferTimeout(g_fetch_limit_ms);
  }
  log.LogLastError(3, "RP3: If you don't see RP4 then Tarnavo/Excel may be blocked by a firewall");
  std::unique_ptr<HttpRequest> request;
  if (session != nullptr) request = session->OpenUrl(url);
  log.LogLastError(3, "RP4");
  if (request == nullptr) {
    *unreachable = true;
    log.LogText(1, kServerUnreachable);
    return 0;
  }
  log.LogText(3, "RP5");
  CaptureHeaders(headers, request.get());
  outcome->status = request->StatusCode();
  if (size == 0) return 0;
  log.LogLastError(3, "RP6");
  int32_t n = ReadAll(log, request.get(), buffer, size - 1, &outcome->complete);
  log.LogLastError(3, "RP7");
  // Zero bytes behind the body, up to size: the bytes that the body did not overwrite.
  memset(buffer + n, 0, size - static_cast<uint32_t>(n));

  if (log.GetLogLevel() >= 1) {
    int32_t text_length = static_cast<int32_t>(strlen(buffer));
    char summary[160];
    snprintf(summary, sizeof(summary), kSummaryFormat, n == text_length ? "OK" : "Error", n,
             static_cast<int32_t>(size), text_length, CountChar(buffer, '\n'));
    log.LogText(1, summary);
    log.Log(1, buffer, n);
  }
  // The request goes before its session, as WinINet closes a request with its internet handle.
  request.reset();
  return n;
}

}  // namespace

char* CFetcher::HeaderBlock() {
  if (header_buffer_ == nullptr) {
    header_buffer_.reset(new (std::nothrow) char[kHeaderBufferSize]);
    if (header_buffer_ != nullptr) header_buffer_[0] = '\0';
  }
  return header_buffer_.get();
}

void SetFetchStallLimit(uint32_t milliseconds) { g_stall_limit_ms = milliseconds; }

void SetFetchTimeLimit(uint32_t milliseconds) { g_fetch_limit_ms = milliseconds; }

int32_t CountChar(const char* text, char ch) {
  int32_t count = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == ch) ++count;
  }
  return count;
}

int32_t ReadAll(CLog& log, HttpRequest* request, char* buffer, uint32_t room, bool* complete) {
  uint32_t total = 0;
  char* position = buffer;
  bool ok = true;
  for (;;) {
    log.LogText(3, "INR1 If you don't see INR2 then check your firewall");
    uint32_t got = 0;
    ok = request->Read(position, room, &got);
    if (got > room) got = room;
    log.LogLastError(3, "INR2");
    total += got;
    position += got;
    room -= got;
    if (!ok || got == 0) break;
  }
  log.LogText(3, "INR4");
  if (complete != nullptr) *complete = ok;
  return static_cast<int32_t>(total);
}

CFetchSession::CFetchSession() = default;
CFetchSession::~CFetchSession() = default;

void CFetchSession::Close() { session_.reset(); }

int32_t CFetcher::FetchUrl(CFetchSession* kept, const char* url, char* buffer, uint32_t size,
                           FetchOutcome* outcome) {
  bool unreachable = false;
  FetchOutcome ended;
  HeaderTarget headers;
  headers.fetcher = this;
  int32_t n = Fetch(env_, *log_, kept != nullptr ? &kept->session_ : nullptr, url, buffer, size,
                    headers, &unreachable, &ended);
  if (outcome != nullptr) *outcome = ended;
  if (unreachable) LastMessage = kServerUnreachable;
  return n;
}

CHeldFetch::CHeldFetch(CFetcher* fetcher)
    : fetcher_(fetcher), log_(fetcher->env(), fetcher->log()) {
  headers_[0] = '\0';
}

int32_t CHeldFetch::Run(CFetchSession* kept, const char* url, char* buffer, uint32_t size) {
  HeaderTarget headers;
  headers.block = headers_;
  headers_[0] = '\0';
  FetchOutcome ended;
  int32_t n = Fetch(fetcher_->env(), log_, kept != nullptr ? &kept->session_ : nullptr, url,
                    buffer, size, headers, &unreachable_, &ended);
  opened_ = !unreachable_;
  return n;
}

void CHeldFetch::Apply() {
  log_.Flush();
  if (unreachable_) fetcher_->LastMessage = kServerUnreachable;
  if (opened_) {
    char* block = fetcher_->HeaderBlock();
    if (block != nullptr) memcpy(block, headers_, kHeaderBufferSize);
  }
  Discard();
}

void CHeldFetch::Discard() {
  log_.Discard();
  log_.SetLogLevel(fetcher_->log()->GetLogLevel());
  opened_ = unreachable_ = false;
}

}  // namespace tnv
