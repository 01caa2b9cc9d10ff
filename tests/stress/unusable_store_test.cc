// A settings store that cannot be used: held in an exclusive transaction by another process,
// truncated, full of random bytes, or not readable. Every call returns although the holder
// never lets go (the busy timeout lowered so that none is waited out), nothing crashes, the library works on with its defaults as it does without a store, and the
// user's file is never overwritten or deleted; the log says why the store was not used.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "api/tnv_main.h"
#include "platform/env.h"
#include "wire/settings_sqlite.h"
#include "helpers/stress_util.h"
#include "support/settings_store.h"
#include "helpers/fresh_settings.h"

namespace tnv {
namespace {

// The store's busy timeout in the calls' process: small, so that a store held for good is
// given up on at once. The bound is shown by the calls returning, not measured.
constexpr int kTestBusyTimeoutMs = 20;

// The calls of a spreadsheet's first minutes; run in a child process of its own so that each
// is a first load of the library. Exits 0 when every call returned with an answer the library
// gives with or without a store.
int RunCalls() {
  posix::SqliteSetBusyTimeout(kTestBusyTimeoutMs);
  struct Call {
    int32_t number;
    const char* argument;
  };
  const Call calls[] = {{-2, ""}, {-9, "URLHELP"}, {1001, ""}, {1, "MSFT"}, {2, "MSFT"},
                        {-9, "0x082b"}, {1022, "MSFT"}};
  for (const Call& call : calls) {
    char buffer[kResultBufferSize] = {};
    TNVMain(call.number, call.argument, buffer);
    fprintf(stderr, "TNVMain(%d, \"%s\") = \"%s\"\n", call.number, call.argument, buffer);
    if (call.number == -2 && strcmp(buffer, "Ready") != 0) return 2;
    if (call.number == -9 && strcmp(call.argument, "URLHELP") == 0 &&
        strcmp(buffer, "Err: registry") != 0 &&
        strcmp(buffer, "http://127.0.0.1:16240/beta/tnvmgr.aspx?cmd=content&id=Help") != 0) {
      return 3;
    }
  }
  return 0;
}

class UnusableStore : public FreshSettingsTest {
 protected:
  std::string DatabasePath() const { return config_ + "/Tarnavo3/registry.sqlite3"; }

  // A store as the library leaves it after its first calls.
  void CreateStore() {
    CSettingsStore store(Env::Default());
    ASSERT_TRUE(store.WriteString("URLHELP",
                                  "http://127.0.0.1:16240/beta/tnvmgr.aspx?cmd=content&id=Help"));
  }

  // The library's log names the store and why it could not be used.
  void ExpectLoggedWhy(const char* why = "") {
    const char* temp = getenv("temp");
    ASSERT_NE(temp, nullptr);
    const std::string log = stress::ReadWhole(std::string(temp) + "/Tarnavo.log");
    const std::string line = "Settings store not usable, working on with defaults: " + DatabasePath();
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_NE(log.find(why), std::string::npos) << log;
  }

  // Runs the calls in a child process; true when it ended well.
  bool CallsEndWell() {
    pid_t child = stress::Spawn(RunCalls);
    int status = stress::WaitExit(child);
    EXPECT_EQ(status, 0);
    return status == 0;
  }
};

TEST_F(UnusableStore, HeldInAnExclusiveTransaction) {
  CreateStore();
  for (bool with_values : {true, false}) {
    if (!with_values) {
      // A store that holds no value yet: the first call has its defaults to write.
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(DatabasePath().c_str(), &db), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(db, "DELETE FROM reg_values", nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(db);
    }
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const std::string path = DatabasePath();
    pid_t holder = stress::Spawn([&] {
      close(ready[0]);
      sqlite3* db = nullptr;
      if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return 1;
      if (sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) return 2;
      char go = 1;
      if (write(ready[1], &go, 1) != 1) return 3;
      for (;;) pause();  // held until killed
    });
    close(ready[1]);
    char go = 0;
    ASSERT_EQ(read(ready[0], &go, 1), 1) << "the holder could not lock the store";
    close(ready[0]);
    EXPECT_TRUE(CallsEndWell()) << "with values: " << with_values;
    kill(holder, SIGKILL);
    stress::WaitExit(holder);
    EXPECT_TRUE(std::filesystem::exists(path));
    ExpectLoggedWhy("held by another process");
  }
}

// A damaged or unreadable file stays as the user left it, byte for byte.
void ExpectUntouched(const std::string& path, const std::string& before) {
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(stress::ReadWhole(path), before) << path << " was changed";
}

TEST_F(UnusableStore, Truncated) {
  CreateStore();
  const std::string path = DatabasePath();
  std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2 + 10);
  const std::string before = stress::ReadWhole(path);
  CallsEndWell();
  ExpectUntouched(path, before);
  ExpectLoggedWhy();
}

TEST_F(UnusableStore, FullOfRandomBytes) {
  std::filesystem::create_directories(config_ + "/Tarnavo3");
  const std::string path = DatabasePath();
  std::mt19937 random(239);
  std::string bytes(65536, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  CallsEndWell();
  ExpectUntouched(path, bytes);
  ExpectLoggedWhy("file is not a database");
}

TEST_F(UnusableStore, WithoutReadPermission) {
  CreateStore();
  const std::string path = DatabasePath();
  const std::string before = stress::ReadWhole(path);
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  // Permissions do not stop root: the calls then run as an unprivileged user, who may use the
  // folders but not the file.
  const bool as_root = geteuid() == 0;
  if (as_root) {
    for (const std::string& dir : {config_, config_ + "/Tarnavo3"}) {
      ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    }
    const char* temp = getenv("temp");
    ASSERT_NE(temp, nullptr);
    ASSERT_EQ(chmod(temp, 0777), 0);
    // The user may pass through the run's folders to the temporary directory, where the log is.
    for (std::filesystem::path dir = temp; dir != dir.root_path(); dir = dir.parent_path()) {
      struct stat info;
      ASSERT_EQ(stat(dir.c_str(), &info), 0);
      if ((info.st_mode & S_IXOTH) == 0) {
        ASSERT_EQ(chmod(dir.c_str(), info.st_mode | S_IXOTH), 0);
      }
    }
    // The log of the earlier calls is root's: the user's calls start one of their own.
    std::filesystem::remove(std::string(temp) + "/Tarnavo.log");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_EQ(chmod(cwd, 0777), 0);
  }
  pid_t child = stress::Spawn([&] {
    if (as_root && (setgid(65534) != 0 || setuid(65534) != 0)) return 9;
    return RunCalls();
  });
  EXPECT_EQ(stress::WaitExit(child), 0);
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  ExpectUntouched(path, before);
  ExpectLoggedWhy("unable to open database file");
}

}  // namespace
}  // namespace tnv
