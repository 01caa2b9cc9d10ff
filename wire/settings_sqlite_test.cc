/*
 * Tests of the SQLite settings backend. Each test points XDG_CONFIG_HOME at a fresh temporary
 * folder, goes through SqliteSetValue, SqliteQueryValue and SqliteValueExists, and where the byte
 * image matters reads the table back with SQLite directly. Together they cover the stored bytes,
 * the schema, case-insensitive names, names bound as data, the room limit, folder creation, errno,
 * waiting for a locked writer and two processes sharing the store.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "wire/settings_sqlite.h"

namespace tnv {
namespace posix {
namespace {

// The key column every row must hold; Rows checks it against each row it reads.
const char kKey[] = "HKEY_CURRENT_USER\\SOFTWARE\\KWR\\Tarnavo3";

std::string MakeTempFolder() {
  // TMPDIR is used only when set and not empty; mkdtemp fills the XXXXXX in place, so the template
  // must be a writable buffer.
  const char* base = getenv("TMPDIR");
  std::string templ = std::string(base != nullptr && base[0] ? base : "/tmp") + "/tnv-sql-XXXXXX";
  return mkdtemp(&templ[0]);
}

class SettingsSqliteTest : public ::testing::Test {
 protected:
  // Both variables are saved before XDG_CONFIG_HOME is replaced so TearDown can put them back; an
  // unset one is saved as "" and comes back empty, which the backend treats like unset.
  void SetUp() override {
    root_ = MakeTempFolder();
    for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) {
      const char* v = getenv(name);
      saved_.push_back(v != nullptr ? v : "");
    }
    setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
  }
  void TearDown() override {
    setenv("XDG_CONFIG_HOME", saved_[0].c_str(), 1);
    setenv("HOME", saved_[1].c_str(), 1);
    // Deleting the root removes the database and every folder the test made, so the next test
    // starts with no database.
    std::string cleanup = "rm -rf '" + root_ + "'";
    EXPECT_EQ(system(cleanup.c_str()), 0);
  }

  std::string DatabasePath() const { return root_ + "/Tarnavo3/registry.sqlite3"; }

  // The data goes without a NUL; for kValueString the backend adds the terminator itself.
  static bool Put(const std::string& name, ValueType type, const std::string& data) {
    return SqliteSetValue(name.c_str(), type, data.data(), static_cast<uint32_t>(data.size()));
  }

  // The value through the backend, or "<missing>".
  static std::string Get(const std::string& name, uint32_t room = 8192) {
    std::string out(room, '\0');
    uint32_t size = room;
    if (!SqliteQueryValue(name.c_str(), &out[0], &size)) return "<missing>";
    out.resize(size);
    return out;
  }

  // The rows of the table as "name|type|data" lines, read with SQLite itself.
  std::string Rows() const {
    sqlite3* db = nullptr;
    std::string rows;
    if (sqlite3_open(DatabasePath().c_str(), &db) == SQLITE_OK) {
      sqlite3_stmt* stmt = nullptr;
      sqlite3_prepare_v2(db, "SELECT key, name, type, data FROM reg_values ORDER BY rowid", -1,
                         &stmt, nullptr);
      while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), kKey);
        rows += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        rows += "|" + std::to_string(sqlite3_column_int(stmt, 2)) + "|";
        EXPECT_EQ(sqlite3_column_type(stmt, 3), SQLITE_BLOB);
        rows.append(static_cast<const char*>(sqlite3_column_blob(stmt, 3)),
                    static_cast<size_t>(sqlite3_column_bytes(stmt, 3)));
        rows += "\n";
      }
      sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return rows;
  }

  std::string root_;
  std::vector<std::string> saved_;
};

// Expected rows show kValueString stored as type 1 and kValueBinary as 3. "abc" becomes 4 bytes
// ("abc" and NUL), "D953" stays 4 bytes, and the empty string becomes a single NUL.
TEST_F(SettingsSqliteTest, StoresTheBytesTheRegistryWouldHold) {
  ASSERT_TRUE(Put("URLHELP", kValueString, "abc"));
  ASSERT_TRUE(Put("0x082b", kValueBinary, "D953"));
  ASSERT_TRUE(Put("EMPTY", kValueString, ""));
  EXPECT_EQ(Rows(), std::string("URLHELP|1|abc\0\n", 15) + "0x082b|3|D953\n" +
                        std::string("EMPTY|1|\0\n", 10));
  EXPECT_EQ(Get("URLHELP"), std::string("abc\0", 4));
  EXPECT_EQ(Get("0x082b"), "D953");
  EXPECT_EQ(Get("EMPTY"), std::string(1, '\0'));
}

TEST_F(SettingsSqliteTest, SchemaIsTheDocumentedOne) {
  ASSERT_EQ(Get("missing"), "<missing>");  // a read creates the database and its table
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(DatabasePath().c_str(), &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE name = 'reg_values'", -1, &stmt,
                     nullptr);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  // The expected text is kCreateTable without its IF NOT EXISTS.
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
               "CREATE TABLE reg_values(key TEXT NOT NULL, name TEXT NOT NULL COLLATE NOCASE, "
               "type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, name))");
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

TEST_F(SettingsSqliteTest, NamesCompareCaseInsensitively) {
  // The second write hits the same row through the NOCASE primary key, so ON CONFLICT updates the
  // data and the first spelling stays.
  ASSERT_TRUE(Put("UrlHelp", kValueString, "one"));
  ASSERT_TRUE(Put("URLHELP", kValueString, "two"));
  EXPECT_EQ(Get("urlhelp"), std::string("two\0", 4));
  EXPECT_EQ(Rows(), std::string("UrlHelp|1|two\0\n", 15)) << "one value, first spelling kept";
}

TEST_F(SettingsSqliteTest, NamesAreDataNeverSql) {
  // Quotes, format specifiers, an SQL fragment, a parameter marker, a 1000-character name and the
  // empty name must all round-trip, as they are bound and never spliced into SQL.
  std::vector<std::string> names = {
      "it's",        "say \"x\"",   "100%s%n%d", "C:\\dir\\value", std::string(1000, 'n'),
      "x'); DROP TABLE reg_values; --", "?1",     "",             "a;b",
  };
  for (size_t i = 0; i < names.size(); ++i) {
    ASSERT_TRUE(Put(names[i], kValueString, "v" + std::to_string(i))) << names[i];
  }
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(Get(names[i]), "v" + std::to_string(i) + std::string(1, '\0')) << names[i];
  }
  // "IT'S" finds "it's" through the NOCASE collation.
  EXPECT_EQ(Get("IT'S"), std::string("v0\0", 3));
}

TEST_F(SettingsSqliteTest, DataLargerThanTheRoomFailsTheQuery) {
  // Ten bytes: a room of 9 fails and a room of exactly 10 succeeds. On failure nothing is copied,
  // so the four marker bytes survive.
  ASSERT_TRUE(Put("0x35f0", kValueBinary, "0123456789"));
  EXPECT_EQ(Get("0x35f0", 9), "<missing>");
  EXPECT_EQ(Get("0x35f0", 10), "0123456789");
  char untouched[4] = {'#', '#', '#', '#'};
  uint32_t size = 4;
  EXPECT_FALSE(SqliteQueryValue("0x35f0", untouched, &size));
  EXPECT_EQ(std::string(untouched, 4), "####") << "nothing written past the room";
  EXPECT_TRUE(SqliteValueExists("0x35f0")) << "too large for a room, yet it exists";
  EXPECT_TRUE(SqliteValueExists("0X35F0"));
  EXPECT_FALSE(SqliteValueExists("0x35f1"));
}

TEST_F(SettingsSqliteTest, FallsBackToHomeConfigAndCreatesTheFolders) {
  std::string home = root_ + "/home";
  ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
  setenv("HOME", home.c_str(), 1);
  // Both rounds fall back to $HOME/.config: first with XDG_CONFIG_HOME unset, then with it empty.
  // The second round overwrites the value in the same file.
  for (bool unset : {true, false}) {
    if (unset) {
      unsetenv("XDG_CONFIG_HOME");
    } else {
      setenv("XDG_CONFIG_HOME", "", 1);
    }
    ASSERT_TRUE(Put("URLHELP", kValueString, unset ? "a" : "b"));
    struct stat st;
    EXPECT_EQ(stat((home + "/.config/Tarnavo3/registry.sqlite3").c_str(), &st), 0);
    EXPECT_EQ(Get("URLHELP"), std::string(unset ? "a" : "b") + std::string(1, '\0'));
  }
}

TEST_F(SettingsSqliteTest, CreatesEveryMissingFolderOfXdgConfigHome) {
  const std::string deeper = root_ + "/new/deeper";
  // The trailing slash must not stop folder creation; every missing level is made with mode 0700.
  setenv("XDG_CONFIG_HOME", (deeper + "/").c_str(), 1);
  ASSERT_TRUE(Put("URLHELP", kValueString, "kept"));
  EXPECT_EQ(Get("URLHELP"), std::string("kept\0", 5));
  for (const std::string& folder : {root_ + "/new", deeper, deeper + "/Tarnavo3"}) {
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0) << folder;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << folder;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
  // A file where a folder belongs: the key cannot be opened, nothing else happens.
  std::string blocker = root_ + "/file";
  FILE* f = fopen(blocker.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  // Creating a folder below a regular file fails, so the store cannot be opened and the write
  // returns false.
  setenv("XDG_CONFIG_HOME", (blocker + "/below").c_str(), 1);
  EXPECT_FALSE(Put("URLHELP", kValueString, "x"));
}

TEST_F(SettingsSqliteTest, KeepsErrno) {
  errno = 0;
  // mkdir sets errno to EEXIST for the existing folders; ErrnoKeeper must restore the 0 set here.
  ASSERT_TRUE(Put("URLHELP", kValueString, "a"));  // the folders exist by now: EEXIST inside
  EXPECT_EQ(Get("URLHELP"), std::string("a\0", 2));
  EXPECT_EQ(errno, 0);
}

TEST_F(SettingsSqliteTest, AWriterWaitsForAnotherWriter) {
  ASSERT_TRUE(Put("URLHELP", kValueString, "before"));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(DatabasePath().c_str(), &db), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock. The holder commits after 700 ms, well inside
  // kBusyTimeoutMs, so the Put below must wait and then succeed.
  ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::thread holder([db] {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  });
  EXPECT_TRUE(Put("URLHELP", kValueString, "after"));
  EXPECT_EQ(Get("URLHELP"), std::string("after\0", 6));
  holder.join();
  sqlite3_close(db);
}

// Two processes write and read the same values at once: no write is lost and no read of a
// value that exists fails.
TEST_F(SettingsSqliteTest, TwoProcessesShareTheValues) {
  // Each process writes its own value, writes the shared value and reads all three every round;
  // any failed write or read counts as a failure.
  constexpr int kRounds = 150;
  ASSERT_TRUE(Put("SHARED", kValueBinary, "start"));
  ASSERT_TRUE(Put("OWN0", kValueString, "-1"));
  ASSERT_TRUE(Put("OWN1", kValueString, "-1"));

  auto work = [](int me) {
    int failures = 0;
    std::string own = "OWN" + std::to_string(me);
    std::string other = "OWN" + std::to_string(1 - me);
    for (int i = 0; i < kRounds; ++i) {
      std::string v = std::to_string(i);
      if (!Put(own, kValueString, v)) ++failures;
      if (!Put("SHARED", kValueBinary, "p" + std::to_string(me) + "-" + v)) ++failures;
      if (Get("SHARED") == "<missing>") ++failures;
      if (Get(other) == "<missing>") ++failures;
      if (Get(own) != v + std::string(1, '\0')) ++failures;
    }
    return failures;
  };

  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child reports only through its exit status; _exit keeps it from returning into the test
  // framework, where TearDown would delete the folder the parent still uses.
  if (child == 0) _exit(work(1) > 0 ? 1 : 0);
  int failures = work(0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(failures, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the other process saw a failure";
  // After both processes finish, each own value holds its last round; SHARED holds whichever
  // process wrote last.
  std::string last = std::to_string(kRounds - 1) + std::string(1, '\0');
  EXPECT_EQ(Get("OWN0"), last);
  EXPECT_EQ(Get("OWN1"), last);
  std::string shared = Get("SHARED");
  EXPECT_TRUE(shared == "p0-" + std::to_string(kRounds - 1) ||
              shared == "p1-" + std::to_string(kRounds - 1))
      << shared;
}

}  // namespace
}  // namespace posix
}  // namespace tnv
