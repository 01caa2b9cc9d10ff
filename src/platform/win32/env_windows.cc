#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <new>

#include "platform/env.h"
#include "platform/win32/win32_parts.h"

namespace tnv {

const char kPathSeparator = '\\';

namespace {

// A C runtime low-level file handle; O_TEXT gives the runtime's own text-mode reads.
class WindowsFile final : public File {
 public:
  explicit WindowsFile(int fd) : fd_(fd) {}
  ~WindowsFile() override { _close(fd_); }

  int32_t Read(void* dst, uint32_t n) override {
    char* p = static_cast<char*>(dst);
    uint32_t done = 0;
    while (done < n) {
      int r = _read(fd_, p + done, n - done);
      if (r < 0) return done > 0 ? static_cast<int32_t>(done) : -1;
      if (r == 0) break;
      done += static_cast<uint32_t>(r);
    }
    return static_cast<int32_t>(done);
  }

  int32_t Write(const void* src, uint32_t n) override {
    int w = _write(fd_, src, n);
    return w < 0 ? -1 : static_cast<int32_t>(w);
  }

  bool Sync() override {
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
    if (h == INVALID_HANDLE_VALUE) return false;
    return FlushFileBuffers(h) != 0;
  }

 private:
  int fd_;
};

class WindowsSearch {
 public:
  explicit WindowsSearch(HANDLE h) : h_(h) {}
  ~WindowsSearch() { FindClose(h_); }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

// Windows: the C runtime's low-level files, GetEnvironmentVariableA("temp"), the registry and
// WinINet.
// A Win32 thread running fn(arg). Started and joined by the library's own calls, never while
// the loader runs DllMain.
class WindowsThread final : public Thread {
 public:
  WindowsThread(void (*fn)(void*), void* arg) : fn_(fn), arg_(arg) {}
  ~WindowsThread() override { Join(); }

  bool Start() {
    handle_ = CreateThread(nullptr, 0, &WindowsThread::Body, this, 0, nullptr);
    return handle_ != nullptr;
  }

  void Join() override {
    if (handle_ == nullptr) return;
    WaitForSingleObject(handle_, INFINITE);
    CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  static DWORD WINAPI Body(void* self) {
    WindowsThread* thread = static_cast<WindowsThread*>(self);
    thread->fn_(thread->arg_);
    return 0;
  }

  void (*const fn_)(void*);
  void* const arg_;
  HANDLE handle_ = nullptr;
};

class WindowsEnv final : public Env {
 public:
  uint32_t TempDirectory(char* out, uint32_t room) override {
    if (room > 0) out[0] = '\0';
    DWORD n = GetEnvironmentVariableA("temp", out, room);
    if (n >= room) {
      if (room > 0) out[0] = '\0';
      return n == 0 ? room : n;
    }
    if (n == 0 && room > 0) out[0] = '\0';
    return n;
  }

  std::unique_ptr<File> OpenFile(const char* path, unsigned mode) override {
    int flags = _O_RDWR | ((mode & kText) ? _O_TEXT : _O_BINARY);
    if (mode & kCreate) flags |= _O_CREAT;
    if ((mode & kCreate) && (mode & kExclusive)) flags |= _O_EXCL;
    if (mode & kTruncate) flags |= _O_TRUNC;
    if (mode & kAppend) flags |= _O_APPEND;
    int fd = _open(path, flags, _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    return std::make_unique<WindowsFile>(fd);
  }

  bool RemoveFile(const char* path) override { return remove(path) == 0; }

  bool RenameReplacing(const char* from, const char* to) override {
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
  }

  // NTFS journals its folder entries itself and Windows offers no way to flush a folder (a
  // folder handle cannot be given to FlushFileBuffers without backup rights): nothing to do.
  bool SyncDirectoryOf(const char*) override { return true; }

  bool ForEachMatch(const char* pattern, void (*fn)(const char* name, void* arg),
                    void* arg) override {
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern, &data);
    // ERROR_FILE_NOT_FOUND: the search ran and matched nothing.
    if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    WindowsSearch search(h);
    do {
      fn(data.cFileName, arg);
    } while (FindNextFileA(search.get(), &data));
    return true;
  }

  uint32_t LastError() override { return GetLastError(); }
  void SetLastError(uint32_t code) override { ::SetLastError(code); }

  bool ErrorText(uint32_t code, char* out, uint32_t room) override {
    if (room == 0) return false;
    out[0] = '\0';
    char* text = nullptr;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                 FORMAT_MESSAGE_ALLOCATE_BUFFER,
                             nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    if (n == 0 || text == nullptr) return false;
    snprintf(out, room, "%s", text);
    LocalFree(text);
    return true;
  }

  // The settings store leaves the caller's pending error as it was (the registry calls set
  // their own).
  bool SetValue(const char* name, ValueType type, const void* data, uint32_t size) override {
    const DWORD pending = GetLastError();
    const bool ok = win32::RegistrySetValue(name, type, data, size);
    ::SetLastError(pending);
    return ok;
  }

  bool QueryValue(const char* name, void* out, uint32_t* size) override {
    const DWORD pending = GetLastError();
    const bool ok = win32::RegistryQueryValue(name, out, size);
    ::SetLastError(pending);
    return ok;
  }

  bool ValueExists(const char* name) override {
    const DWORD pending = GetLastError();
    const bool ok = win32::RegistryValueExists(name);
    ::SetLastError(pending);
    return ok;
  }
  uint32_t SettingsProblem(char* out, uint32_t room) override {
    return win32::RegistryProblem(out, room);
  }

  std::unique_ptr<HttpSession> OpenSession(const char* user_agent) override {
    return win32::OpenWinInetSession(user_agent);
  }

  std::unique_ptr<Thread> StartThread(void (*fn)(void*), void* arg) override {
    std::unique_ptr<WindowsThread> thread(new (std::nothrow) WindowsThread(fn, arg));
    if (thread == nullptr || !thread->Start()) return nullptr;
    return thread;
  }

  uint32_t ProcessId() override { return static_cast<uint32_t>(GetCurrentProcessId()); }
};

}  // namespace

Env* Env::Default() {
  static WindowsEnv env;
  return &env;
}

}  // namespace tnv
