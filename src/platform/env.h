// The one narrow interface between the portable core and the operating system.
//
// The core never includes a system header: everything it takes from the platform goes through
// Env. There is one implementation per platform, chosen at build time: WindowsEnv
// (src/platform/win32) and PosixEnv (src/platform/posix). Env::Default() returns the one
// instance of the build.
//
// All texts are 8-bit and NUL-terminated. Nothing here ever writes more than the room it is
// given.
#ifndef TNV_PLATFORM_ENV_H_
#define TNV_PLATFORM_ENV_H_

#include <cstdint>
#include <memory>

#include "wire/value_type.h"

namespace tnv {

// The path separator of the platform: a backslash on Windows, a slash elsewhere.
extern const char kPathSeparator;

// An open file. Closed when destroyed.
class File {
 public:
  virtual ~File() = default;
  // Reads at most n bytes. Returns the number read, 0 at the end, -1 on failure. A file opened
  // with kText reads CR LF as LF and ends its data at a 0x1A byte, as the C runtime's text mode.
  virtual int32_t Read(void* dst, uint32_t n) = 0;
  // Writes n bytes (untranslated). Returns the number written, -1 on failure.
  virtual int32_t Write(const void* src, uint32_t n) = 0;
  // Makes the bytes written so far durable: they reach the disk before this returns (fsync,
  // FlushFileBuffers). False on failure.
  virtual bool Sync() = 0;
};

// Open modes; combine with |. Every file is opened for reading and writing; where the
// platform allows, a symbolic link in place of the file is never followed (the open fails).
enum FileMode : unsigned {
  kOpenExisting = 0,  // fails when the file is missing
  kCreate = 1u << 0,  // created when missing, readable and writable by its owner
  kTruncate = 1u << 1,
  kAppend = 1u << 2,  // every write lands at the end of the file
  kText = 1u << 3,    // text-mode reads (see File::Read); binary otherwise
  kExclusive = 1u << 4,  // with kCreate: fails when the name exists already
};

// The HTTP response of one request whose headers have arrived; the body is read in pieces.
class HttpRequest {
 public:
  virtual ~HttpRequest() = default;
  // Copies the raw headers of the final response (status line and header lines, each ended by
  // CR LF, then the empty line) into out, which has room bytes, and NUL-terminates them when
  // there is room. On entry *length is ignored; on return it holds the number of header bytes
  // copied without the terminator, or, when they did not fit (result false), the number of
  // bytes the whole header text needs; out then holds their first room - 1 bytes and a NUL.
  virtual bool QueryRawHeaders(char* out, uint32_t room, uint32_t* length) = 0;
  // Reads at most room body bytes into dst and stores the count in *got. Returns true with
  // *got 0 at the end of the body or when room is 0; false when the read failed (a transfer
  // that stalled past the receive timeout, a connection reset, a connection that ended before
  // the announced length or the last chunk).
  virtual bool Read(char* dst, uint32_t room, uint32_t* got) = 0;
  // The status code of the final response (200, 404, ...); 0 when it cannot be told. Leaves
  // the pending system error as it was.
  virtual uint32_t StatusCode() = 0;
};

// The most redirects one request follows; a further redirect gives no response.
constexpr uint32_t kMaxRedirects = 20;

// The statuses whose Location is followed.
inline bool IsRedirectStatus(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One internet session (WinINet's internet handle, a curl handle elsewhere).
class HttpSession {
 public:
  virtual ~HttpSession() = default;
  virtual void SetConnectTimeout(uint32_t milliseconds) = 0;
  // A read that receives nothing for this long fails.
  virtual void SetReceiveTimeout(uint32_t milliseconds) = 0;
  // A request still running this long after it was opened ends: a read then fails with the
  // bytes that arrived. Where the platform cannot interrupt a wait, the bound is kept whenever
  // data arrives and silence is ended by the receive timeout.
  virtual void SetTransferTimeout(uint32_t milliseconds) = 0;
  // Sends GET url: redirects to http and https followed (at most kMaxRedirects), proxies from
  // the system settings, certificates verified, no local web cache. Returns null when no HTTP
  // response was obtained, a redirect pointed elsewhere or the redirects did not end.
  virtual std::unique_ptr<HttpRequest> OpenUrl(const char* url) = 0;
};

// A thread started by Env::StartThread. Join waits until it has ended; a thread that was not
// joined is joined when its object goes, so none outlives its owner.
class Thread {
 public:
  virtual ~Thread() = default;
  virtual void Join() = 0;
};

class Env {
 public:
  virtual ~Env() = default;
  static Env* Default();

  // ---- temporary directory ----
  // Copies the temporary directory into out (room bytes) and returns its length. Returns 0 with
  // the empty text when none is set; returns a length of room or more, with the empty text in
  // out, when it does not fit.
  virtual uint32_t TempDirectory(char* out, uint32_t room) = 0;

  // ---- files ----
  virtual std::unique_ptr<File> OpenFile(const char* path, unsigned mode) = 0;
  virtual bool RemoveFile(const char* path) = 0;
  // Renames from to to, replacing an existing to in one step.
  virtual bool RenameReplacing(const char* from, const char* to) = 0;
  // Makes the entries of the folder that holds the file path durable, so that a rename into
  // it survives a crash of the machine (fsync of the folder). Where the file system keeps its
  // folder entries durable by itself (Windows) it does nothing and returns true.
  virtual bool SyncDirectoryOf(const char* path) = 0;
  // Calls fn with the name (without directory) of every file that matches pattern, a path
  // whose last component may hold '*' wildcards; names compare case-insensitively, as on
  // Windows. Returns false when the search could not start (the directory is missing); a
  // search that matches nothing returns true.
  virtual bool ForEachMatch(const char* pattern, void (*fn)(const char* name, void* arg),
                            void* arg) = 0;

  // ---- pending system error ----
  // The code of the last failed system step of this thread, as GetLastError keeps it on Windows
  // (errno elsewhere); the log reports it after a named step. Calls that set it:
  //   - OpenFile, RemoveFile, RenameReplacing, SyncDirectoryOf and ForEachMatch when they
  //     fail: a non-zero code.
  //     One that succeeds may still leave a code behind (Windows reports opening an existing
  //     file with kCreate so, and the end of a search).
  //   - File::Read and File::Write when they return -1, File::Sync when it fails.
  //   - TempDirectory on Windows when the variable is missing.
  //   - OpenSession, HttpSession::OpenUrl, HttpRequest::QueryRawHeaders and HttpRequest::Read:
  //     a non-zero code when they fail; 0 after one that succeeds (WinINet's way, which the
  //     POSIX client follows).
  // SetValue, QueryValue and ErrorText leave it as it was.
  virtual uint32_t LastError() = 0;
  virtual void SetLastError(uint32_t code) = 0;
  // The system's text for code, at most room - 1 characters and a NUL. False when the system
  // has none (out then holds the empty text).
  virtual bool ErrorText(uint32_t code, char* out, uint32_t room) = 0;

  // ---- settings store: the values of the library's key ----
  // Writes a value. For kValueString the data is the text without its NUL and the store keeps
  // it with its NUL, as the registry's ANSI interface does. Opens (and creates) the key.
  virtual bool SetValue(const char* name, ValueType type, const void* data, uint32_t size) = 0;
  // Reads a value. *size holds the room of out on entry and the data size on success. False
  // when the key cannot be opened, the value is missing or its data is larger than the room.
  virtual bool QueryValue(const char* name, void* out, uint32_t* size) = 0;
  // True when the value exists, whatever its size. Opens (and creates) the key.
  virtual bool ValueExists(const char* name) = 0;
  // Why the last settings operation of the calling thread could not use the store (a key that
  // cannot be opened or created, a database that is locked, damaged or unreadable): the text,
  // cut to room - 1 characters, in out, and its length. 0 and the empty text when the store
  // could be used; a value that is merely missing is no problem.
  virtual uint32_t SettingsProblem(char* out, uint32_t room) = 0;

  // ---- HTTP ----
  // Opens an internet session with the given user agent; null when that fails.
  virtual std::unique_ptr<HttpSession> OpenSession(const char* user_agent) = 0;

  // ---- threads ----
  // Runs fn(arg) on a new thread; null when none could be started.
  virtual std::unique_ptr<Thread> StartThread(void (*fn)(void* arg), void* arg) = 0;

  // ---- process ----
  // The number the system gives this process, unique among the running processes.
  virtual uint32_t ProcessId() = 0;
};

// An Env that passes every call to another one, so that a test double overrides only the
// calls it changes.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env* target) : target_(target) {}

  Env* target() const { return target_; }

  uint32_t TempDirectory(char* out, uint32_t room) override {
    return target_->TempDirectory(out, room);
  }
  std::unique_ptr<File> OpenFile(const char* path, unsigned mode) override {
    return target_->OpenFile(path, mode);
  }
  bool RemoveFile(const char* path) override { return target_->RemoveFile(path); }
  bool RenameReplacing(const char* from, const char* to) override {
    return target_->RenameReplacing(from, to);
  }
  bool SyncDirectoryOf(const char* path) override { return target_->SyncDirectoryOf(path); }
  bool ForEachMatch(const char* pattern, void (*fn)(const char* name, void* arg),
                    void* arg) override {
    return target_->ForEachMatch(pattern, fn, arg);
  }
  uint32_t LastError() override { return target_->LastError(); }
  void SetLastError(uint32_t code) override { target_->SetLastError(code); }
  bool ErrorText(uint32_t code, char* out, uint32_t room) override {
    return target_->ErrorText(code, out, room);
  }
  bool SetValue(const char* name, ValueType type, const void* data, uint32_t size) override {
    return target_->SetValue(name, type, data, size);
  }
  bool QueryValue(const char* name, void* out, uint32_t* size) override {
    return target_->QueryValue(name, out, size);
  }
  bool ValueExists(const char* name) override { return target_->ValueExists(name); }
  uint32_t SettingsProblem(char* out, uint32_t room) override {
    return target_->SettingsProblem(out, room);
  }
  std::unique_ptr<HttpSession> OpenSession(const char* user_agent) override {
    return target_->OpenSession(user_agent);
  }
  std::unique_ptr<Thread> StartThread(void (*fn)(void* arg), void* arg) override {
    return target_->StartThread(fn, arg);
  }
  uint32_t ProcessId() override { return target_->ProcessId(); }

 private:
  Env* const target_;
};

}  // namespace tnv

#endif  // TNV_PLATFORM_ENV_H_
