// HttpSend through WinHTTP: the system's certificate store, the system's proxy settings
// (automatic proxy: the configured proxy, a PAC script or WPAD), connections kept per session.
// WinHTTP's own cookie handling is off, so a request carries only the cookies its caller sends
// and the reply hands back those the final response sets (WinHTTP follows redirects by itself,
// so a redirect's own Set-Cookie is seen only when redirects are not followed, as a session
// that keeps cookies does).
// WinHTTP has no bound on a whole transfer, so every wait is given the time left before the
// transfer's deadline: the send, the wait for the response's headers and each wait for body
// data (WinHttpQueryDataAvailable). Redirects are followed up to the limit, never from https
// to http. A cancel request is seen between waits (a blocked call cannot be ended from
// another thread everywhere WinHTTP runs), and every wait ends by the deadline.
#include "server/gateway/http_get.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <mutex>

namespace gateway {

namespace {

using Clock = std::chrono::steady_clock;

constexpr wchar_t kAgent[] = L"Mozilla/5.0 (Windows NT 10.0; Win64; x64) Tarnavo3/3.0.0 tnv-serve";
constexpr DWORD kReadChunk = 64 * 1024;

std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
  return out;
}

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// The system's text for a WinHTTP or system error.
std::string ErrorText(DWORD code) {
  char text[256] = "";
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           GetModuleHandleA("winhttp.dll"), code, 0, text, sizeof(text), nullptr);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ')) --n;
  return n == 0 ? "WinHTTP error " + std::to_string(code) : std::string(text, n);
}

// A handle closed on the way out.
class Handle {
 public:
  explicit Handle(HINTERNET h = nullptr) : h_(h) {}
  ~Handle() {
    if (h_ != nullptr) WinHttpCloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HINTERNET get() const { return h_; }

 private:
  HINTERNET h_;
};

// The process's session: its connections are shared by the threads and reused by the next
// request to the same service.
HINTERNET Session() {
  static HINTERNET session = [] {
    // Automatic proxy (Windows 8.1 and later) follows the system's proxy settings, PAC script
    // included; where it is not known, the default proxy (netsh winhttp, or http_proxy under
    // Wine) stands in.
    HINTERNET s = WinHttpOpen(kAgent, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, 0);
    if (s == nullptr) {
      s = WinHttpOpen(kAgent, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                      WINHTTP_NO_PROXY_BYPASS, 0);
    }
    if (s != nullptr) {
      DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
      if (!WinHttpSetOption(s, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof(protocols))) {
        protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
        WinHttpSetOption(s, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof(protocols));
      }
    }
    return s;
  }();
  return session;
}

// The time left before deadline as a WinHTTP timeout: at least 1 ms (0 would wait forever).
DWORD TimeLeft(Clock::time_point deadline) {
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<DWORD>(std::max<decltype(ms)>(1, std::min<decltype(ms)>(ms, 0x7FFFFFFF)));
}

void SetTimeout(HINTERNET request, DWORD option, DWORD ms) {
  WinHttpSetOption(request, option, &ms, sizeof(ms));
}

// The header what of the response; with index, its occurrence *index, which then names the
// next one.
bool QueryText(HINTERNET request, DWORD what, std::wstring* out, DWORD* index = nullptr) {
  DWORD bytes = 0;
  DWORD at = index != nullptr ? *index : 0;
  WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &bytes,
                      index != nullptr ? &at : WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) return false;
  std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, &text[0], &bytes,
                           index != nullptr ? index : WINHTTP_NO_HEADER_INDEX)) {
    return false;
  }
  text.resize(bytes / sizeof(wchar_t));
  *out = text;
  return true;
}

// The name=value of every Set-Cookie of the response, within AddSetCookie's bounds.
void ReadCookies(HINTERNET request, std::vector<std::string>* cookies) {
  DWORD index = 0;
  std::wstring value;
  while (QueryText(request, WINHTTP_QUERY_SET_COOKIE, &value, &index)) {
    AddSetCookie(Narrow(value), cookies);
  }
}

bool Cancelled(const std::atomic<bool>* cancel) { return cancel != nullptr && cancel->load(); }

}  // namespace

HttpReply HttpSend(const std::string& url, const HttpRequest& request, const HttpLimits& limits,
                   const std::atomic<bool>* cancel) {
  const std::vector<std::string>& headers = request.headers;
  HttpReply reply;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limits.total_timeout_ms);
  auto timed_out = [&] {
    reply.error = "timed out after " + std::to_string(limits.total_timeout_ms) + " ms";
    return reply;
  };
  auto failed = [&](DWORD code) {
    if (code == ERROR_WINHTTP_TIMEOUT && Clock::now() >= deadline) return timed_out();
    if (code == ERROR_WINHTTP_REDIRECT_FAILED) {
      reply.error = "more than " + std::to_string(limits.max_redirects) + " redirects";
    } else {
      reply.error = ErrorText(code);
    }
    reply.status = 0;
    return reply;
  };
  if (Cancelled(cancel)) {
    reply.error = "transfer cancelled";
    return reply;
  }
  HINTERNET session = Session();
  if (session == nullptr) return failed(GetLastError());

  std::wstring wide_url = Wide(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength =
      static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wide_url.c_str(), 0, 0, &parts) ||
      (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)) {
    reply.error = "not an http or https address: " + url;
    return reply;
  }
  std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";

  Handle connection(WinHttpConnect(session, host.c_str(), parts.nPort, 0));
  if (connection.get() == nullptr) return failed(GetLastError());
  DWORD flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
  Handle handle(WinHttpOpenRequest(connection.get(), request.form != nullptr ? L"POST" : L"GET",
                                   path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                   WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
  if (handle.get() == nullptr) return failed(GetLastError());
  HINTERNET r = handle.get();

  DWORD no_cookies = WINHTTP_DISABLE_COOKIES;
  WinHttpSetOption(r, WINHTTP_OPTION_DISABLE_FEATURE, &no_cookies, sizeof(no_cookies));
  DWORD redirects =
      request.follow_redirects ? static_cast<DWORD>(std::max<long>(0, limits.max_redirects)) : 0;
  WinHttpSetOption(r, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects, sizeof(redirects));
  DWORD policy = redirects == 0 ? WINHTTP_OPTION_REDIRECT_POLICY_NEVER
                                : WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
  WinHttpSetOption(r, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof(policy));
  // gzip and deflate, decoded by WinHTTP (and counted decoded); where WinHTTP cannot decode,
  // nothing is asked for.
  DWORD decompression = WINHTTP_DECOMPRESSION_FLAG_ALL;
  WinHttpSetOption(r, WINHTTP_OPTION_DECOMPRESSION, &decompression, sizeof(decompression));
  for (const std::string& h : headers) {
    std::wstring line = Wide(h);
    WinHttpAddRequestHeaders(r, line.c_str(), static_cast<DWORD>(line.size()),
                             WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE);
  }
  DWORD left = TimeLeft(deadline);
  WinHttpSetTimeouts(r, static_cast<int>(left),
                     static_cast<int>(std::min<DWORD>(left, static_cast<DWORD>(limits.connect_timeout_ms))),
                     static_cast<int>(left), static_cast<int>(left));
  bool sent = false;
  if (request.form != nullptr) {
    static const wchar_t kFormType[] = L"Content-Type: application/x-www-form-urlencoded";
    DWORD length = static_cast<DWORD>(request.form->size());
    sent = WinHttpSendRequest(r, kFormType, static_cast<DWORD>(-1L),
                              const_cast<char*>(request.form->data()), length, length, 0);
  } else {
    sent = WinHttpSendRequest(r, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0);
  }
  if (!sent) return failed(GetLastError());
  SetTimeout(r, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, TimeLeft(deadline));
  SetTimeout(r, WINHTTP_OPTION_RECEIVE_TIMEOUT, TimeLeft(deadline));
  if (!WinHttpReceiveResponse(r, nullptr)) return failed(GetLastError());

  DWORD status = 0;
  DWORD size = sizeof(status);
  WinHttpQueryHeaders(r, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                      WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
  reply.status = static_cast<long>(status);
  // A redirect still unfollowed after the limit; one not to be followed is the reply.
  std::wstring location;
  bool redirected = status >= 300 && status < 400 && QueryText(r, WINHTTP_QUERY_LOCATION, &location);
  if (redirected && request.follow_redirects && redirects > 0) {
    reply.error = "more than " + std::to_string(limits.max_redirects) + " redirects";
    return reply;
  }
  ReadCookies(r, &reply.cookies);
  std::wstring type;
  if (QueryText(r, WINHTTP_QUERY_CONTENT_TYPE, &type)) {
    std::string t = Narrow(type);
    size_t semicolon = t.find(';');
    if (semicolon != std::string::npos) t.resize(semicolon);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    for (char& c : t) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    reply.content_type = t;
  }
  std::wstring retry_after;
  bool has_retry_after = QueryText(r, WINHTTP_QUERY_RETRY_AFTER, &retry_after);

  for (;;) {
    if (Cancelled(cancel)) {
      reply.error = "transfer cancelled";
      reply.body.clear();
      return reply;
    }
    if (Clock::now() >= deadline) {
      reply.body.clear();
      return timed_out();
    }
    SetTimeout(r, WINHTTP_OPTION_RECEIVE_TIMEOUT, TimeLeft(deadline));
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(r, &available)) {
      reply.body.clear();
      return failed(GetLastError());
    }
    if (available == 0) break;
    DWORD room = std::min<DWORD>(available, kReadChunk);
    if (reply.body.size() + room > limits.max_body_bytes) {
      reply.body.clear();
      reply.error = "reply larger than " + std::to_string(limits.max_body_bytes) + " bytes";
      return reply;
    }
    size_t at = reply.body.size();
    reply.body.resize(at + room);
    DWORD got = 0;
    if (!WinHttpReadData(r, &reply.body[at], room, &got)) {
      reply.body.clear();
      return failed(GetLastError());
    }
    reply.body.resize(at + got);
  }
  reply.complete = true;
  if (redirected && !request.follow_redirects) reply.location = LocationValue(Narrow(location));
  if (has_retry_after) {
    reply.retry_after_ms =
        ParseRetryAfter(TrimmedHeaderValue(Narrow(retry_after)), static_cast<int64_t>(time(nullptr)));
  }
  return reply;
}

}  // namespace gateway
