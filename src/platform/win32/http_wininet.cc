// The HTTP client of Windows: WinINet, with a preconfigured internet handle, requests made with
// INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE and raw headers through
// HTTP_QUERY_RAW_HEADERS_CRLF. An http or https URL is opened in its parts (InternetConnectA,
// HttpOpenRequestA, HttpSendRequestA) rather than with InternetOpenUrlA, for three reasons:
//  - the timeouts are set on the request handle itself, where every WinINet reads them (Wine
//    does not hand those of the internet handle to the connections InternetOpenUrlA makes);
//  - redirects are followed here, to http and https only and at most kMaxRedirects times;
//  - a response whose body was not read to its end is closed on a thread of its own, since
//    Wine reads the rest of such a body when its handle is closed, however long it is.
// Other schemes still go through InternetOpenUrlA.
#include <windows.h>
#include <wininet.h>

#include <cstring>
#include <memory>
#include <new>

#include "platform/win32/win32_parts.h"

namespace tnv {
namespace win32 {

namespace {

constexpr DWORD kOpenFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
constexpr DWORD kNameRoom = INTERNET_MAX_HOST_NAME_LENGTH + 1;
constexpr DWORD kMaxPending = 2 * (kMaxRedirects + 1);

// Closes request and connection handles, then the internet handle, and ends the thread,
// releasing the module reference taken for it.
struct Closing {
  HINTERNET handles[kMaxPending + 1];
  DWORD count;
  HMODULE module;
};

void CloseAll(const Closing& closing) {
  for (DWORD i = 0; i < closing.count; ++i) {
    if (closing.handles[i] != nullptr) InternetCloseHandle(closing.handles[i]);
  }
}

DWORD WINAPI CloseOnItsOwnThread(void* arg) {
  Closing* closing = static_cast<Closing*>(arg);
  HMODULE module = closing->module;
  CloseAll(*closing);
  delete closing;
  FreeLibraryAndExitThread(module, 0);
  return 0;
}

// The internet handle of a session and the handles of its responses that were not read to
// their end, shared by the session and its requests; the last of them to go closes it all.
class HandleKeeper {
 public:
  explicit HandleKeeper(HINTERNET internet) : internet_(internet) {}
  HandleKeeper(const HandleKeeper&) = delete;
  HandleKeeper& operator=(const HandleKeeper&) = delete;

  ~HandleKeeper() {
    DWORD error = GetLastError();
    Closing* closing = new (std::nothrow) Closing;
    if (closing == nullptr) {
      CloseNow();
    } else {
      memcpy(closing->handles, pending_, sizeof(HINTERNET) * pending_count_);
      closing->handles[pending_count_] = internet_;
      closing->count = pending_count_ + 1;
      closing->module = nullptr;
      if (pending_count_ == 0 || !StartClosing(closing)) {
        CloseAll(*closing);
        delete closing;
      }
    }
    SetLastError(error);
  }

  HINTERNET internet() const { return internet_; }

  // Closes request and connect now when the response was read to its end; otherwise keeps
  // them for a thread of their own once the session is done.
  void Close(HINTERNET request, HINTERNET connect, bool read_to_end) {
    if (read_to_end || pending_count_ + 2 > kMaxPending) {
      InternetCloseHandle(request);
      if (connect != nullptr) InternetCloseHandle(connect);
      return;
    }
    pending_[pending_count_++] = request;
    pending_[pending_count_++] = connect;
  }

 private:
  void CloseNow() {
    for (DWORD i = 0; i < pending_count_; ++i) {
      if (pending_[i] != nullptr) InternetCloseHandle(pending_[i]);
    }
    InternetCloseHandle(internet_);
  }

  // The thread holds a reference to this module, so the library stays loaded until it ends.
  static bool StartClosing(Closing* closing) {
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCSTR>(&CloseOnItsOwnThread), &closing->module)) {
      return false;
    }
    HANDLE thread = CreateThread(nullptr, 0, CloseOnItsOwnThread, closing, 0, nullptr);
    if (thread == nullptr) {
      FreeLibrary(closing->module);
      return false;
    }
    CloseHandle(thread);
    return true;
  }

  HINTERNET internet_;
  HINTERNET pending_[kMaxPending];
  DWORD pending_count_ = 0;
};

// The milliseconds since start, across the wrap of the tick count.
DWORD Elapsed(DWORD start) { return GetTickCount() - start; }

// One response: the request handle and, for an http or https URL, its connection handle. The
// body is read in the pieces that have arrived, so the transfer limit is kept between them.
class WinInetRequest final : public HttpRequest {
 public:
  WinInetRequest(std::shared_ptr<HandleKeeper> keeper, HINTERNET request, HINTERNET connect,
                 DWORD start, DWORD transfer_ms)
      : keeper_(std::move(keeper)),
        request_(request),
        connect_(connect),
        start_(start),
        transfer_ms_(transfer_ms) {}
  WinInetRequest(const WinInetRequest&) = delete;
  WinInetRequest& operator=(const WinInetRequest&) = delete;

  ~WinInetRequest() override {
    DWORD error = GetLastError();
    keeper_->Close(request_, connect_, ended_);
    SetLastError(error);
  }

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
    if (!length_known_) {
      length_known_ = true;
      announced_ = QueryNumber(HTTP_QUERY_CONTENT_LENGTH, &length_);
    }
    uint32_t total = 0;
    bool ok = true;
    while (total < room && !ended_) {
      if (Elapsed(start_) >= transfer_ms_) {
        SetLastError(ERROR_INTERNET_TIMEOUT);
        ok = false;
        break;
      }
      // Waits for the next piece (at most the receive timeout); 0 at the end of the body.
      DWORD available = 0;
      if (!InternetQueryDataAvailable(request_, &available, 0, 0)) {
        ok = false;
        break;
      }
      DWORD want = room - total;
      if (available > 0 && available < want) want = available;
      DWORD count = 0;
      ok = InternetReadFile(request_, dst + total, want, &count) != FALSE;
      if (count > want) count = want;
      total += count;
      received_ += count;
      if (!ok) break;
      if (count == 0) {
        ended_ = true;
        // WinINet reports a connection that closed before the announced length as the end
        // of the body; it is a failed read.
        if (announced_ && received_ < length_) {
          SetLastError(ERROR_INTERNET_CONNECTION_ABORTED);
          ok = false;
        }
      }
    }
    *got = total;
    return ok;
  }

  uint32_t StatusCode() override {
    DWORD status = 0;
    return QueryNumber(HTTP_QUERY_STATUS_CODE, &status) && status < 1000 ? status : 0;
  }

 private:
  // A numeric header of the response; the pending system error stays as it was.
  bool QueryNumber(DWORD query, DWORD* value) {
    DWORD saved = GetLastError();
    DWORD size = sizeof(*value);
    bool ok = HttpQueryInfoA(request_, query | HTTP_QUERY_FLAG_NUMBER, value, &size, nullptr) !=
              FALSE;
    SetLastError(saved);
    return ok;
  }

  std::shared_ptr<HandleKeeper> keeper_;
  HINTERNET request_;
  HINTERNET connect_;
  DWORD start_;
  DWORD transfer_ms_;
  bool ended_ = false;
  bool length_known_ = false;
  bool announced_ = false;
  DWORD length_ = 0;
  uint64_t received_ = 0;
};

// The parts of an http or https URL that InternetConnectA and HttpOpenRequestA take.
struct UrlParts {
  INTERNET_SCHEME scheme = INTERNET_SCHEME_UNKNOWN;
  INTERNET_PORT port = 0;
  char host[kNameRoom];
  char user[kNameRoom];
  char password[kNameRoom];
  const char* object = nullptr;  // path and extra information: the rest of the URL
};

bool CopyPart(const char* from, DWORD length, char* to) {
  if (length >= kNameRoom) return false;
  if (length > 0) memcpy(to, from, length);
  to[length] = '\0';
  return true;
}

bool CrackUrl(const char* url, UrlParts* parts) {
  URL_COMPONENTSA c;
  memset(&c, 0, sizeof(c));
  c.dwStructSize = sizeof(c);
  c.dwHostNameLength = c.dwUserNameLength = c.dwPasswordLength = c.dwUrlPathLength = 1;
  if (!InternetCrackUrlA(url, 0, 0, &c)) return false;
  parts->scheme = c.nScheme;
  parts->port = c.nPort;
  parts->object = c.lpszUrlPath != nullptr && c.dwUrlPathLength > 0 ? c.lpszUrlPath : "/";
  return CopyPart(c.lpszHostName, c.dwHostNameLength, parts->host) &&
         CopyPart(c.lpszUserName, c.dwUserNameLength, parts->user) &&
         CopyPart(c.lpszPassword, c.dwPasswordLength, parts->password);
}

bool IsWebScheme(INTERNET_SCHEME scheme) {
  return scheme == INTERNET_SCHEME_HTTP || scheme == INTERNET_SCHEME_HTTPS;
}

// A text on the heap, NUL-terminated.
std::unique_ptr<char[]> Copy(const char* text) {
  size_t length = strlen(text);
  std::unique_ptr<char[]> copy(new (std::nothrow) char[length + 1]);
  if (copy != nullptr) memcpy(copy.get(), text, length + 1);
  return copy;
}

// The Location of a redirect response resolved against url; null when there is none.
std::unique_ptr<char[]> RedirectTarget(HINTERNET request, const char* url) {
  DWORD size = 0;
  HttpQueryInfoA(request, HTTP_QUERY_LOCATION, nullptr, &size, nullptr);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return nullptr;
  std::unique_ptr<char[]> location(new (std::nothrow) char[size + 1]);
  if (location == nullptr) return nullptr;
  DWORD got = size + 1;
  if (!HttpQueryInfoA(request, HTTP_QUERY_LOCATION, location.get(), &got, nullptr)) {
    return nullptr;
  }
  location[size] = '\0';
  DWORD length = 0;
  InternetCombineUrlA(url, location.get(), nullptr, &length, ICU_ENCODE_SPACES_ONLY);
  if (length == 0) return nullptr;
  std::unique_ptr<char[]> target(new (std::nothrow) char[length + 1]);
  if (target == nullptr) return nullptr;
  DWORD room = length + 1;
  if (!InternetCombineUrlA(url, location.get(), target.get(), &room, ICU_ENCODE_SPACES_ONLY)) {
    return nullptr;
  }
  return target;
}

// An internet handle of WinINet with the settings of its requests.
class WinInetSession final : public HttpSession {
 public:
  explicit WinInetSession(HINTERNET internet)
      : keeper_(std::make_shared<HandleKeeper>(internet)) {}

  void SetConnectTimeout(uint32_t milliseconds) override {
    connect_ms_ = milliseconds;
    DWORD value = milliseconds;
    InternetSetOptionA(keeper_->internet(), INTERNET_OPTION_CONNECT_TIMEOUT, &value,
                       sizeof(value));
  }

  void SetReceiveTimeout(uint32_t milliseconds) override {
    receive_ms_ = milliseconds;
    SetReceiveTimeouts(keeper_->internet());
  }

  void SetTransferTimeout(uint32_t milliseconds) override { transfer_ms_ = milliseconds; }

  std::unique_ptr<HttpRequest> OpenUrl(const char* url) override {
    DWORD start = GetTickCount();
    UrlParts parts;
    if (!CrackUrl(url, &parts) || !IsWebScheme(parts.scheme)) {
      HINTERNET request = InternetOpenUrlA(keeper_->internet(), url, nullptr, 0, kOpenFlags, 0);
      if (request == nullptr) return nullptr;
      return std::make_unique<WinInetRequest>(keeper_, request, nullptr, start, transfer_ms_);
    }
    std::unique_ptr<char[]> current = Copy(url);
    if (current == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    for (uint32_t redirects = 0;; ++redirects) {
      HINTERNET connect = nullptr;
      HINTERNET request = Send(parts, &connect);
      if (request == nullptr) return nullptr;
      auto response =
          std::make_unique<WinInetRequest>(keeper_, request, connect, start, transfer_ms_);
      DWORD status = 0;
      DWORD size = sizeof(status);
      if (!HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                          &size, nullptr) ||
          !IsRedirectStatus(static_cast<long>(status))) {
        SetLastError(0);
        return response;
      }
      std::unique_ptr<char[]> target = RedirectTarget(request, current.get());
      if (target == nullptr) {  // no Location: this response is the final one
        SetLastError(0);
        return response;
      }
      response.reset();
      if (redirects >= kMaxRedirects || !CrackUrl(target.get(), &parts) ||
          !IsWebScheme(parts.scheme)) {
        SetLastError(ERROR_HTTP_REDIRECT_FAILED);
        return nullptr;
      }
      current = std::move(target);
    }
  }

 private:
  void SetReceiveTimeouts(HINTERNET handle) const {
    DWORD value = receive_ms_;
    InternetSetOptionA(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &value, sizeof(value));
    InternetSetOptionA(handle, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, &value, sizeof(value));
    InternetSetOptionA(handle, INTERNET_OPTION_SEND_TIMEOUT, &value, sizeof(value));
  }

  // Sends one GET without following its redirects; returns the request handle and, in
  // *connect, its connection handle. Null (and no handle left open) when no response came.
  HINTERNET Send(const UrlParts& parts, HINTERNET* connect) {
    *connect = InternetConnectA(keeper_->internet(), parts.host, parts.port,
                                parts.user[0] != '\0' ? parts.user : nullptr,
                                parts.password[0] != '\0' ? parts.password : nullptr,
                                INTERNET_SERVICE_HTTP, 0, 0);
    if (*connect == nullptr) return nullptr;
    const char* accept[] = {"*/*", nullptr};
    DWORD flags = kOpenFlags | INTERNET_FLAG_NO_AUTO_REDIRECT;
    if (parts.scheme == INTERNET_SCHEME_HTTPS) flags |= INTERNET_FLAG_SECURE;
    HINTERNET request =
        HttpOpenRequestA(*connect, nullptr, parts.object, nullptr, nullptr, accept, flags, 0);
    if (request != nullptr) {
      DWORD value = connect_ms_;
      InternetSetOptionA(request, INTERNET_OPTION_CONNECT_TIMEOUT, &value, sizeof(value));
      SetReceiveTimeouts(request);
      if (HttpSendRequestA(request, nullptr, 0, nullptr, 0)) return request;
    }
    DWORD error = GetLastError();
    if (request != nullptr) InternetCloseHandle(request);
    InternetCloseHandle(*connect);
    *connect = nullptr;
    SetLastError(error);
    return nullptr;
  }

  std::shared_ptr<HandleKeeper> keeper_;
  DWORD connect_ms_ = 60000;
  DWORD receive_ms_ = 60000;
  DWORD transfer_ms_ = 120000;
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
