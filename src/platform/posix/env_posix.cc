#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>
#include <new>

#include "platform/env.h"
#include "platform/posix/posix_parts.h"
#include "wire/settings_sqlite.h"

namespace tnv {

const char kPathSeparator = '/';

namespace {

constexpr size_t kOwnTempRoom = 256;

// A file descriptor; text mode emulates the C runtime of Windows on reads.
class PosixFile final : public File {
 public:
  PosixFile(int fd, bool text) : fd_(fd), text_(text) {}
  ~PosixFile() override { ::close(fd_); }

  int32_t Read(void* dst, uint32_t n) override {
    return text_ ? ReadText(static_cast<char*>(dst), n) : ReadRaw(dst, n);
  }

  int32_t Write(const void* src, uint32_t n) override {
    const char* p = static_cast<const char*>(src);
    uint32_t done = 0;
    while (done < n) {
      ssize_t w = ::write(fd_, p + done, n - done);
      if (w < 0) {
        if (errno == EINTR) continue;
        return done > 0 ? static_cast<int32_t>(done) : -1;
      }
      done += static_cast<uint32_t>(w);
    }
    return static_cast<int32_t>(done);
  }

  bool Sync() override {
    while (::fsync(fd_) != 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }

 private:
  int32_t ReadRaw(void* dst, uint32_t n) {
    char* p = static_cast<char*>(dst);
    uint32_t done = 0;
    while (done < n) {
      ssize_t r = ::read(fd_, p + done, n - done);
      if (r < 0) {
        if (errno == EINTR) continue;
        return done > 0 ? static_cast<int32_t>(done) : -1;
      }
      if (r == 0) break;
      done += static_cast<uint32_t>(r);
    }
    return static_cast<int32_t>(done);
  }

  // CR LF comes back as LF; a 0x1A byte ends the data for good.
  int32_t ReadText(char* dst, uint32_t n) {
    uint32_t out = 0;
    while (out < n && !eof_) {
      char c;
      int32_t r = NextByte(&c);
      if (r < 0) return out > 0 ? static_cast<int32_t>(out) : -1;
      if (r == 0) break;
      if (c == 0x1A) {
        eof_ = true;
        break;
      }
      if (c == '\r') {
        char next;
        int32_t r2 = NextByte(&next);
        if (r2 == 1 && next == '\n') {
          c = '\n';
        } else if (r2 == 1) {
          held_ = next;
          has_held_ = true;
        }
      }
      dst[out++] = c;
    }
    return static_cast<int32_t>(out);
  }

  int32_t NextByte(char* c) {
    if (has_held_) {
      has_held_ = false;
      *c = held_;
      return 1;
    }
    if (pos_ == len_) {
      int32_t r = ReadRaw(buf_, sizeof(buf_));
      if (r <= 0) return r;
      pos_ = 0;
      len_ = static_cast<uint32_t>(r);
    }
    *c = buf_[pos_++];
    return 1;
  }

  int fd_;
  bool text_;
  bool eof_ = false;
  bool has_held_ = false;
  char held_ = 0;
  char buf_[4096];
  uint32_t pos_ = 0;
  uint32_t len_ = 0;
};

const char* g_shared_temp = "/tmp";

// The folder of the user's own inside the shared temporary folder, in out (room bytes):
// created with mode 0700 when missing, and used only when it is a real folder (not a link)
// that belongs to the user and that no one else may write to. False otherwise: then another
// user holds the name, and the library keeps no files there.
bool OwnTempFolder(char* out, size_t room) {
  const uid_t uid = geteuid();
  int n = snprintf(out, room, "%s/Tarnavo3-%lu", g_shared_temp, static_cast<unsigned long>(uid));
  if (n < 0 || static_cast<size_t>(n) >= room) return false;
  if (mkdir(out, 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  if (lstat(out, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid) return false;
  return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A POSIX thread running fn(arg).
class PosixThread final : public Thread {
 public:
  PosixThread(void (*fn)(void*), void* arg) : fn_(fn), arg_(arg) {}
  ~PosixThread() override { Join(); }

  bool Start() {
    started_ = pthread_create(&thread_, nullptr, &PosixThread::Body, this) == 0;
    return started_;
  }

  void Join() override {
    if (!started_) return;
    pthread_join(thread_, nullptr);
    started_ = false;
  }

 private:
  static void* Body(void* self) {
    PosixThread* thread = static_cast<PosixThread*>(self);
    thread->fn_(thread->arg_);
    return nullptr;
  }

  void (*const fn_)(void*);
  void* const arg_;
  pthread_t thread_{};
  bool started_ = false;
};

// Linux: files through file descriptors, the temporary directory from the first of
// temp, TEMP, TMP and TMPDIR that is set and not empty, else a folder of the user's own in
// /tmp (OwnTempFolder).
class PosixEnv final : public Env {
 public:
  uint32_t TempDirectory(char* out, uint32_t room) override {
    const char* dir = nullptr;
    for (const char* name : {"temp", "TEMP", "TMP", "TMPDIR"}) {
      const char* v = getenv(name);
      if (v != nullptr && v[0] != '\0') {
        dir = v;
        break;
      }
    }
    char own[kOwnTempRoom];
    if (dir == nullptr) {
      const int saved = errno;  // the folder work is not the caller's pending error
      const bool usable = OwnTempFolder(own, sizeof(own));
      errno = saved;
      // Without a usable folder the directory counts as one that fits no buffer: no log and
      // no cache file is written.
      if (!usable) {
        if (room > 0) out[0] = '\0';
        return room > kOwnTempRoom ? room : kOwnTempRoom;
      }
      dir = own;
    }
    size_t len = strlen(dir);
    if (room > 0) out[0] = '\0';
    if (len >= room) return static_cast<uint32_t>(len < UINT32_MAX ? len : UINT32_MAX);
    memcpy(out, dir, len + 1);
    return static_cast<uint32_t>(len);
  }

  std::unique_ptr<File> OpenFile(const char* path, unsigned mode) override {
    // A link planted in a shared folder must not lead the library to another file.
    int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW;
    if (mode & kCreate) flags |= O_CREAT;
    if ((mode & kCreate) && (mode & kExclusive)) flags |= O_EXCL;
    if (mode & kTruncate) flags |= O_TRUNC;
    if (mode & kAppend) flags |= O_APPEND;
    int fd = ::open(path, flags, 0600);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixFile>(fd, (mode & kText) != 0);
  }

  bool RemoveFile(const char* path) override { return ::unlink(path) == 0; }

  bool RenameReplacing(const char* from, const char* to) override {
    return ::rename(from, to) == 0;
  }

  bool SyncDirectoryOf(const char* path) override {
    const char* slash = strrchr(path, '/');
    char dir[4096];
    if (slash == nullptr) {
      strcpy(dir, ".");
    } else if (slash == path) {
      strcpy(dir, "/");
    } else {
      const size_t dlen = static_cast<size_t>(slash - path);
      if (dlen >= sizeof(dir)) {
        errno = ENAMETOOLONG;
        return false;
      }
      memcpy(dir, path, dlen);
      dir[dlen] = '\0';
    }
    const int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool synced = true;
    while (::fsync(fd) != 0) {
      if (errno != EINTR) {
        synced = false;
        break;
      }
    }
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return synced;
  }

  bool ForEachMatch(const char* pattern, void (*fn)(const char* name, void* arg),
                    void* arg) override {
    const char* slash = strrchr(pattern, '/');
    char dir[4096];
    const char* name_pattern = pattern;
    if (slash == nullptr) {
      strcpy(dir, ".");
    } else {
      size_t dlen = static_cast<size_t>(slash - pattern);
      if (dlen >= sizeof(dir)) return false;
      if (dlen == 0) {
        strcpy(dir, "/");
      } else {
        memcpy(dir, pattern, dlen);
        dir[dlen] = '\0';
      }
      name_pattern = slash + 1;
    }
    DIR* d = opendir(dir);
    if (d == nullptr) return false;
    while (struct dirent* e = readdir(d)) {
      if (e->d_name[0] == '.' && (e->d_name[1] == '\0' || strcmp(e->d_name, "..") == 0)) continue;
      if (name_pattern[0] != '\0' && fnmatch(name_pattern, e->d_name, FNM_CASEFOLD) == 0) {
        fn(e->d_name, arg);
      }
    }
    closedir(d);
    return true;
  }

  uint32_t LastError() override { return static_cast<uint32_t>(errno); }
  void SetLastError(uint32_t code) override { errno = static_cast<int>(code); }

  bool ErrorText(uint32_t code, char* out, uint32_t room) override {
    if (room == 0) return false;
    out[0] = '\0';
    char buf[256];
    const char* text = strerror_r(static_cast<int>(code), buf, sizeof(buf));
    if (text == nullptr || text[0] == '\0') return false;
    snprintf(out, room, "%s", text);
    return true;
  }

  bool SetValue(const char* name, ValueType type, const void* data, uint32_t size) override {
    return posix::SqliteSetValue(name, type, data, size);
  }

  bool QueryValue(const char* name, void* out, uint32_t* size) override {
    return posix::SqliteQueryValue(name, out, size);
  }

  bool ValueExists(const char* name) override { return posix::SqliteValueExists(name); }
  uint32_t SettingsProblem(char* out, uint32_t room) override {
    if (room == 0) return 0;
    snprintf(out, room, "%s", posix::SqliteLastProblem());
    return static_cast<uint32_t>(strlen(out));
  }

  std::unique_ptr<HttpSession> OpenSession(const char* user_agent) override {
    return posix::OpenCurlSession(user_agent);
  }

  std::unique_ptr<Thread> StartThread(void (*fn)(void*), void* arg) override {
    std::unique_ptr<PosixThread> thread(new (std::nothrow) PosixThread(fn, arg));
    if (thread == nullptr || !thread->Start()) return nullptr;
    return thread;
  }

  uint32_t ProcessId() override { return static_cast<uint32_t>(getpid()); }
};

}  // namespace

namespace posix {
void SetSharedTempForTesting(const char* folder) { g_shared_temp = folder; }
}  // namespace posix

Env* Env::Default() {
  static PosixEnv env;
  return &env;
}

}  // namespace tnv
