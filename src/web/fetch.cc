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

// Copies the raw headers of request into HeaderBuffer (allocated on first use and kept for the
// life of the library): at most kHeaderBufferSize - 1 characters and a NUL, NULs turned into
// spaces so that a text search sees every line.
void CaptureHeaders(CFetcher& fetcher, HttpRequest* request) {
  if (fetcher.HeaderBuffer == nullptr) {
    fetcher.HeaderBuffer = new (std::nothrow) char[kHeaderBufferSize];
    if (fetcher.HeaderBuffer == nullptr) return;
    fetcher.HeaderBuffer[0] = '\0';
  }
  char* headers = fetcher.HeaderBuffer;
  uint32_t length = 0;
  bool fitted = request->QueryRawHeaders(headers, kHeaderBufferSize, &length);
  if (!fitted) length = length >= kHeaderBufferSize ? kHeaderBufferSize - 1 : 0;
  if (length > kHeaderBufferSize - 1) length = kHeaderBufferSize - 1;
  for (uint32_t i = 0; i < length; ++i) {
    if (headers[i] == '\0') headers[i] = ' ';
  }
  headers[length] = '\0';
}

}  // namespace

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

int32_t CFetcher::FetchUrl(const char* url, char* buffer, uint32_t size, FetchOutcome* outcome) {
  FetchOutcome ended;
  log_->LogText(3, "RP1");
  std::unique_ptr<HttpSession> session = env_->OpenSession(kFetchUserAgent);
  log_->LogLastError(3, "RP2");
  if (session != nullptr) {
    session->SetConnectTimeout(kConnectTimeoutMs);
    session->SetReceiveTimeout(g_stall_limit_ms);
    session->SetTransferTimeout(g_fetch_limit_ms);
  }
  log_->LogLastError(3,
                     "RP3: If you don't see RP4 then Tarnavo/Excel may be blocked by a firewall");
  std::unique_ptr<HttpRequest> request;
  if (session != nullptr) request = session->OpenUrl(url);
  log_->LogLastError(3, "RP4");
  if (request == nullptr) {
    LastMessage = kServerUnreachable;
    log_->LogText(1, kServerUnreachable);
    if (outcome != nullptr) *outcome = ended;
    return 0;
  }
  log_->LogText(3, "RP5");
  CaptureHeaders(*this, request.get());
  ended.status = request->StatusCode();
  if (size == 0) {
    if (outcome != nullptr) *outcome = ended;
    return 0;
  }
  memset(buffer, 0, size);
  log_->LogLastError(3, "RP6");
  int32_t n = ReadAll(*log_, request.get(), buffer, size - 1, &ended.complete);
  log_->LogLastError(3, "RP7");
  buffer[n] = '\0';

  int32_t text_length = static_cast<int32_t>(strlen(buffer));
  char summary[160];
  snprintf(summary, sizeof(summary), kSummaryFormat, n == text_length ? "OK" : "Error", n,
           static_cast<int32_t>(size), text_length, CountChar(buffer, '\n'));
  log_->LogText(1, summary);
  log_->Log(1, buffer, n);
  // The request goes with its session, as WinINet closes a request with its internet handle.
  request.reset();
  session.reset();
  if (outcome != nullptr) *outcome = ended;
  return n;
}

}  // namespace tnv
