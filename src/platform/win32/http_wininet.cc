// The HTTP client of Windows: WinINet, called exactly as the library always has (a preconfigured
// internet handle, a URL opened with INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, raw
// headers through HTTP_QUERY_RAW_HEADERS_CRLF), plus receive timeouts on the internet handle so
// that a stalled server ends a read instead of blocking it for good.
#include <windows.h>
#include <wininet.h>

#include <cstring>
#include <memory>
#include <new>

#include "platform/win32/win32_parts.h"

namespace tnv {
namespace win32 {

namespace {

// A request handle of WinINet, closed when the request goes: WinINet hands its connection back
// to its pool then, for the session's next request.
class WinInetRequest final : public HttpRequest {
 public:
  explicit WinInetRequest(HINTERNET request) : request_(request) {}
  ~WinInetRequest() override {
    DWORD error = GetLastError();
    InternetCloseHandle(request_);
    SetLastError(error);
  }
  WinInetRequest(const WinInetRequest&) = delete;
  WinInetRequest& operator=(const WinInetRequest&) = delete;

  bool QueryRawHeaders(char* out, uint32_t room, uint32_t* length) override {
    DWORD size = room;
    if (HttpQueryInfoA(request_, HTTP_QUERY_RAW_HEADERS_CRLF, out, &size, nullptr)) {
      *length = size;
      return true;
    }
    DWORD error = GetLastError();
    if (room > 0) out[0] = '\0';
    *length = 0;
    if (error != ERROR_INSUFFICIENT_BUFFER || room == 0) return false;
    // Too long for room: keep the first room - 1 bytes, report the length needed.
    DWORD needed = size + 1;
    std::unique_ptr<char[]> whole(new (std::nothrow) char[needed]);
    *length = size > room ? size : room;
    if (whole != nullptr) {
      DWORD got = needed;
      if (HttpQueryInfoA(request_, HTTP_QUERY_RAW_HEADERS_CRLF, whole.get(), &got, nullptr)) {
        DWORD copy = got < room - 1 ? got : room - 1;
        memcpy(out, whole.get(), copy);
        out[copy] = '\0';
        *length = got >= room ? got : room;
      }
    }
    SetLastError(error);
    return false;
  }

  bool Read(char* dst, uint32_t room, uint32_t* got) override {
    DWORD count = 0;
    BOOL ok = InternetReadFile(request_, dst, room, &count);
    *got = count <= room ? count : room;
    return ok != FALSE;
  }

 private:
  HINTERNET request_;
};

// An internet handle of WinINet, closed when the session ends; its requests go with it.
class WinInetSession final : public HttpSession {
 public:
  explicit WinInetSession(HINTERNET internet) : internet_(internet) {}
  ~WinInetSession() override { InternetCloseHandle(internet_); }

  void SetConnectTimeout(uint32_t milliseconds) override {
    DWORD value = milliseconds;
    InternetSetOptionA(internet_, INTERNET_OPTION_CONNECT_TIMEOUT, &value, sizeof(value));
  }

  void SetReceiveTimeout(uint32_t milliseconds) override {
    DWORD value = milliseconds;
    InternetSetOptionA(internet_, INTERNET_OPTION_RECEIVE_TIMEOUT, &value, sizeof(value));
    InternetSetOptionA(internet_, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, &value, sizeof(value));
  }

  std::unique_ptr<HttpRequest> OpenUrl(const char* url) override {
    HINTERNET request = InternetOpenUrlA(internet_, url, nullptr, 0,
                                         INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0);
    if (request == nullptr) return nullptr;
    return std::make_unique<WinInetRequest>(request);
  }

 private:
  HINTERNET internet_;
};

}  // namespace

std::unique_ptr<HttpSession> OpenWinInetSession(const char* user_agent) {
  HINTERNET internet =
      InternetOpenA(user_agent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (internet == nullptr) return nullptr;
  return std::make_unique<WinInetSession>(internet);
}

}  // namespace win32
}  // namespace tnv
