#include "wire/settings_sqlite.h"

#include <errno.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

namespace tnv {
namespace posix {

namespace {

constexpr const char* kKeyName = "HKEY_CURRENT_USER\\SOFTWARE\\KWR\\Tarnavo3";
constexpr const char* kFolderName = "Tarnavo3";
constexpr const char* kFileName = "registry.sqlite3";
constexpr int kPathRoom = static_cast<int>(kDatabasePathRoom);
// A second process waits this long for the database instead of failing (kBusyTimeoutMs unless
// a test lowers it).
int g_busy_timeout_ms = kBusyTimeoutMs;
// Statements that meet a busy database without having waited (a snapshot gone stale) are
// retried this often.
constexpr int kBusyRetries = 3;

// A store that another process held for a whole busy timeout is not waited for again until a
// busy timeout has passed: the operations meanwhile fail at once, so that no call of the
// library waits much longer than one busy timeout however many values it reads and writes.
int64_t g_held_until_ms = 0;

// Why the last operation of this thread could not use the database; empty after one that could.
constexpr size_t kProblemRoom = 512;
thread_local char t_problem[kProblemRoom];

// A reason longer than the room is cut: the start of the path and the reason still tell.
void SetProblem(const char* path, const char* why) {
  if (snprintf(t_problem, sizeof(t_problem), "%s: %s", path, why) < 0) t_problem[0] = '\0';
}

int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool StoreHeld() { return NowMs() < g_held_until_ms; }

// After a busy result: when the call waited out the busy timeout, the store counts as held
// and this connection waits no more.
bool WaitedOut(sqlite3* db, int64_t started_ms) {
  if (NowMs() - started_ms < g_busy_timeout_ms && !StoreHeld()) return false;
  if (!StoreHeld()) g_held_until_ms = NowMs() + g_busy_timeout_ms;
  sqlite3_busy_timeout(db, 0);
  return true;
}

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS reg_values(key TEXT NOT NULL, name TEXT NOT NULL COLLATE NOCASE, "
    "type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, name))";
// An existing value keeps the spelling of its name, as in the registry.
constexpr const char* kWriteValue =
    "INSERT INTO reg_values(key, name, type, data) VALUES(?1, ?2, ?3, ?4) "
    "ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data";
constexpr const char* kReadValue = "SELECT data FROM reg_values WHERE key = ?1 AND name = ?2";
constexpr const char* kValueExists = "SELECT 1 FROM reg_values WHERE key = ?1 AND name = ?2";

bool MakeFolder(const char* path) {
  return mkdir(path, 0700) == 0 || errno == EEXIST;
}

// Makes path (kPathRoom bytes at most) and every missing folder above it, each with mode 0700
// as the XDG rules ask.
bool MakeFolders(const char* path) {
  char partial[kPathRoom];
  size_t length = strnlen(path, kPathRoom);
  if (length == 0 || length >= kPathRoom) return false;
  memcpy(partial, path, length + 1);
  for (size_t i = 1; i < length; ++i) {
    if (partial[i] != '/' || partial[i - 1] == '/') continue;
    partial[i] = '\0';
    bool made = MakeFolder(partial);
    partial[i] = '/';
    if (!made) return false;
  }
  return MakeFolder(partial);
}

// The folder that holds the settings folder: $XDG_CONFIG_HOME, else $HOME/.config. False when
// neither variable names one or it does not fit base (kPathRoom bytes).
bool ConfigBase(char* base) {
  const char* xdg = getenv("XDG_CONFIG_HOME");
  const char* home = getenv("HOME");
  int n;
  if (xdg != nullptr && xdg[0] != '\0') {
    n = snprintf(base, kPathRoom, "%s", xdg);
  } else if (home != nullptr && home[0] != '\0') {
    n = snprintf(base, kPathRoom, "%s/.config", home);
  } else {
    return false;
  }
  return n >= 0 && n < kPathRoom;
}

// Builds the database path into path (kPathRoom bytes) and creates its folders. False when
// neither variable names a home for it or the folders cannot be made.
bool PrepareDatabasePath(char* path) {
  char base[kPathRoom];
  if (!ConfigBase(base) || !MakeFolders(base)) return false;
  int n = snprintf(path, kPathRoom, "%s/%s", base, kFolderName);
  if (n < 0 || n >= kPathRoom || !MakeFolder(path)) return false;
  n = snprintf(path, kPathRoom, "%s/%s/%s", base, kFolderName, kFileName);
  return n >= 0 && n < kPathRoom;
}

bool IsBusy(int rc) {
  int primary = rc & 0xFF;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// One open connection to the key's database; closed when destroyed.
class Key {
 public:
  Key() {
    t_problem[0] = '\0';
    if (!PrepareDatabasePath(path_)) {
      if (!ConfigBase(path_)) {
        SetProblem("settings store", "neither XDG_CONFIG_HOME nor HOME is set");
      } else {
        SetProblem(path_, "the folder of the settings store cannot be created");
      }
      return;
    }
    if (sqlite3_open_v2(path_, &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
      Fail();
      Close();
      return;
    }
    sqlite3_busy_timeout(db_, StoreHeld() ? 0 : g_busy_timeout_ms);
    // Readers and the writer do not block each other in WAL mode. The mode stays with the
    // file; when it cannot be switched now the default journal works as well, only slower.
    const int64_t started = NowMs();
    if (IsBusy(sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr))) {
      WaitedOut(db_, started);
    }
    if (!Exec(kCreateTable)) {
      Fail();
      Close();
    }
  }
  ~Key() { Close(); }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  bool is_open() const { return db_ != nullptr; }

  // Records why the database could not be used, unless a reason is recorded already.
  void Fail() {
    if (t_problem[0] != '\0') return;
    if (StoreHeld()) {
      SetProblem(path_, "held by another process for longer than the busy timeout");
    } else {
      SetProblem(path_, db_ != nullptr ? sqlite3_errmsg(db_) : "cannot be opened");
    }
  }

  // The result of a statement's last step: true for done or a row; a failure is recorded.
  bool Stepped(int rc) {
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
    Fail();
    return false;
  }

  // Prepares sql; null on failure.
  sqlite3_stmt* Prepare(const char* sql) {
    const int64_t started = NowMs();
    for (int attempt = 0; attempt <= kBusyRetries; ++attempt) {
      sqlite3_stmt* stmt = nullptr;
      int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
      if (rc == SQLITE_OK) return stmt;
      sqlite3_finalize(stmt);
      if (!IsBusy(rc) || WaitedOut(db_, started)) break;
    }
    Fail();
    return nullptr;
  }

  // Steps stmt until it is done or yields a row; a busy database is waited for again.
  static int Step(sqlite3_stmt* stmt) {
    int rc = SQLITE_BUSY;
    const int64_t started = NowMs();
    for (int attempt = 0; attempt <= kBusyRetries; ++attempt) {
      rc = sqlite3_step(stmt);
      if (!IsBusy(rc) || WaitedOut(sqlite3_db_handle(stmt), started)) break;
      sqlite3_reset(stmt);
    }
    return rc;
  }

 private:
  bool Exec(const char* sql) {
    sqlite3_stmt* stmt = Prepare(sql);
    if (stmt == nullptr) return false;
    bool ok = Step(stmt) == SQLITE_DONE;
    sqlite3_finalize(stmt);
    return ok;
  }

  void Close() {
    sqlite3_close(db_);
    db_ = nullptr;
  }

  sqlite3* db_ = nullptr;
  char path_[kPathRoom] = {};
};

// errno is the pending system error of the library's log; the folder and database work of
// the emulation leaves it as it was, as a registry access does.
class ErrnoKeeper {
 public:
  ErrnoKeeper() : saved_(errno) {}
  ~ErrnoKeeper() { errno = saved_; }
  ErrnoKeeper(const ErrnoKeeper&) = delete;
  ErrnoKeeper& operator=(const ErrnoKeeper&) = delete;

 private:
  int saved_;
};

}  // namespace

void SqliteSetBusyTimeout(int milliseconds) { g_busy_timeout_ms = milliseconds; }

const char* SqliteLastProblem() { return t_problem; }

bool SqliteDatabasePath(char* out, uint32_t room) {
  if (room > 0) out[0] = '\0';
  char base[kPathRoom];
  if (!ConfigBase(base)) return false;
  int n = snprintf(out, room, "%s/%s/%s", base, kFolderName, kFileName);
  return n >= 0 && static_cast<uint32_t>(n) < room;
}

bool SqliteSetValue(const char* name, ValueType type, const void* data, uint32_t size) {
  ErrnoKeeper keep_errno;
  // A string value is kept with its terminator: the text and a NUL, whatever follows the text.
  uint64_t stored = type == kValueString ? uint64_t{size} + 1 : uint64_t{size};
  if (stored > 0x7FFFFFFFu) return false;
  Key key;
  if (!key.is_open()) return false;
  sqlite3_stmt* stmt = key.Prepare(kWriteValue);
  if (stmt == nullptr) return false;
  unsigned char* image = static_cast<unsigned char*>(malloc(stored > 0 ? stored : 1));
  if (image == nullptr) {
    sqlite3_finalize(stmt);
    return false;
  }
  if (size > 0) memcpy(image, data, size);
  if (type == kValueString) image[size] = '\0';
  sqlite3_bind_text(stmt, 1, kKeyName, -1, SQLITE_STATIC);
  sqlite3_bind_text(stmt, 2, name, -1, SQLITE_STATIC);
  sqlite3_bind_int(stmt, 3, static_cast<int>(type));
  sqlite3_bind_blob(stmt, 4, image, static_cast<int>(stored), SQLITE_STATIC);
  bool ok = key.Stepped(Key::Step(stmt));
  sqlite3_finalize(stmt);
  free(image);
  return ok;
}

bool SqliteQueryValue(const char* name, void* out, uint32_t* size) {
  ErrnoKeeper keep_errno;
  Key key;
  if (!key.is_open()) return false;
  sqlite3_stmt* stmt = key.Prepare(kReadValue);
  if (stmt == nullptr) return false;
  sqlite3_bind_text(stmt, 1, kKeyName, -1, SQLITE_STATIC);
  sqlite3_bind_text(stmt, 2, name, -1, SQLITE_STATIC);
  bool ok = false;
  const int rc = Key::Step(stmt);
  if (key.Stepped(rc) && rc == SQLITE_ROW) {
    const void* data = sqlite3_column_blob(stmt, 0);
    int n = sqlite3_column_bytes(stmt, 0);
    // Data larger than the caller's room fails the query, as ERROR_MORE_DATA does.
    if (n >= 0 && static_cast<uint32_t>(n) <= *size) {
      if (n > 0) memcpy(out, data, static_cast<size_t>(n));
      *size = static_cast<uint32_t>(n);
      ok = true;
    }
  }
  sqlite3_finalize(stmt);
  return ok;
}

bool SqliteValueExists(const char* name) {
  ErrnoKeeper keep_errno;
  Key key;
  if (!key.is_open()) return false;
  sqlite3_stmt* stmt = key.Prepare(kValueExists);
  if (stmt == nullptr) return false;
  sqlite3_bind_text(stmt, 1, kKeyName, -1, SQLITE_STATIC);
  sqlite3_bind_text(stmt, 2, name, -1, SQLITE_STATIC);
  const int rc = Key::Step(stmt);
  bool exists = key.Stepped(rc) && rc == SQLITE_ROW;
  sqlite3_finalize(stmt);
  return exists;
}

}  // namespace posix
}  // namespace tnv
