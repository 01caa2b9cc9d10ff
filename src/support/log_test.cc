#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/env.h"
#include "support/log.h"

namespace tnv {
namespace {

// The real files of the platform; the temporary directory, the pending error and the error
// texts as the test sets them.
class LogEnv final : public EnvWrapper {
 public:
  LogEnv() : EnvWrapper(Env::Default()) {}
  uint32_t TempDirectory(char* out, uint32_t room) override {
    if (room > 0) out[0] = '\0';
    if (temp.size() >= room) return static_cast<uint32_t>(temp.size());
    memcpy(out, temp.c_str(), temp.size() + 1);
    return static_cast<uint32_t>(temp.size());
  }
  std::unique_ptr<File> OpenFile(const char* path, unsigned mode) override {
    ++opens;
    return EnvWrapper::OpenFile(path, mode);
  }
  uint32_t LastError() override { return pending; }
  void SetLastError(uint32_t code) override { pending = code; }
  bool ErrorText(uint32_t code, char* out, uint32_t room) override {
    looked_up = code;
    snprintf(out, room, "%s", message.c_str());
    return !message.empty();
  }

  std::string temp;
  uint32_t pending = 0;
  uint32_t looked_up = 0;
  std::string message = "Access is denied.\r\n";
  int opens = 0;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

std::string MakeTempFolder() {
  const char* base = getenv("TMPDIR");
  std::string templ = std::string(base != nullptr && base[0] ? base : "/tmp") + "/tnv-log-XXXXXX";
  return mkdtemp(&templ[0]);
}

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempFolder();
    env_.temp = dir_;
  }
  void TearDown() override {
    remove(LogPath().c_str());
    remove(dir_.c_str());
  }

  std::string LogPath() const { return dir_ + "/Tarnavo.log"; }
  std::string Written() const { return Slurp(LogPath()); }

  std::string dir_;
  LogEnv env_;
  CLog log_{&env_};
};

TEST_F(LogTest, EntriesPassTheLevelTestWithTheirPrefix) {
  struct Case {
    int32_t log_level;
    const char* expected;  // after Log(1, "e1"), Log(2, "e2"), Log(3, "e3"), Log(7, "e7")
  } cases[] = {
      {-5, ""},
      {0, ""},
      {1, "e1\r\n"},
      {2, "e1\r\nInfo:e2\r\n"},
      {3, "e1\r\nInfo:e2\r\nDebug:e3\r\n"},
      {4, "e1\r\nInfo:e2\r\nDebug:e3\r\n"},
      {7, "e1\r\nInfo:e2\r\nDebug:e3\r\ne7\r\n"},  // an unused level has no prefix
  };
  for (const Case& c : cases) {
    remove(LogPath().c_str());
    CLog log(&env_);
    log.SetLogLevel(c.log_level);
    EXPECT_EQ(log.GetLogLevel(), c.log_level);
    log.Log(1, "e1", 2);
    log.Log(2, "e2", 2);
    log.LogText(3, "e3");
    log.LogText(7, "e7");
    EXPECT_EQ(Written(), c.expected) << "level " << c.log_level;
    EXPECT_EQ(Exists(LogPath()), c.expected[0] != '\0') << "level " << c.log_level;
  }
}

TEST_F(LogTest, DataIsWrittenAsGiven) {
  log_.SetLogLevel(3);
  log_.Log(2, "abc", 3);
  log_.Log(3, "ignored", 0);
  log_.Log(1, "a\0b\r\n", 5);
  log_.Log(1, "abcdef", 2);
  static const char kExpected[] = "Info:abc\r\nDebug:\r\na\0b\r\n\r\nab\r\n";
  EXPECT_EQ(Written(), std::string(kExpected, sizeof(kExpected) - 1));
}

// A held log writes nothing until Flush, then its entries in their order, each as the target
// would have written it at the level the target had when the held log was made; entries of a
// discarded run never arrive, and the pending error of the holding thread stays as it was.
TEST_F(LogTest, HeldEntriesArriveInOrderAtFlush) {
  log_.SetLogLevel(2);
  CLog held(&env_, &log_);
  log_.SetLogLevel(3);  // later changes of the target do not matter to the held log
  env_.pending = 5;
  held.LogText(1, "one");
  held.Log(2, "t\0o", 3);
  held.LogText(3, "dropped by the level");
  held.LogLastError(1, "RP2");
  EXPECT_EQ(env_.pending, 0u);
  EXPECT_FALSE(Exists(LogPath()));
  log_.LogText(1, "direct");
  held.Flush();
  held.Flush();  // nothing is written twice
  static const char kExpected[] =
      "direct\r\none\r\nInfo:t\0o\r\nRP2: err code:5:Access is denied.\r\n\r\n\r\n";
  EXPECT_EQ(Written(), std::string(kExpected, sizeof(kExpected) - 1));

  held.LogText(1, std::string(100000, 'x').c_str());
  held.Discard();
  held.LogText(1, "after");
  held.Flush();
  EXPECT_EQ(Written(), std::string(kExpected, sizeof(kExpected) - 1) + "after\r\n");
}

TEST_F(LogTest, EntriesAppendToAnExistingLog) {
  std::ofstream(LogPath(), std::ios::binary) << "earlier\r\n";
  log_.LogText(1, "later");
  EXPECT_EQ(Written(), "earlier\r\nlater\r\n");
}

TEST_F(LogTest, LevelFourFromConstruction) {
  EXPECT_EQ(log_.GetLogLevel(), 4);
  log_.LogText(3, "I1");
  EXPECT_EQ(Written(), "Debug:I1\r\n");
}

TEST_F(LogTest, LogLastErrorWithoutPendingErrorWritesTheName) {
  log_.SetLogLevel(3);
  env_.pending = 0x70000;  // lower 16 bits zero: no error, and it stays pending
  log_.LogLastError(3, "RP2");
  EXPECT_EQ(Written(), "Debug:RP2\r\n");
  EXPECT_EQ(env_.pending, 0x70000u);
}

TEST_F(LogTest, LogLastErrorWritesTheCodeAndTextAndClearsIt) {
  struct Case {
    uint32_t pending;
    const char* message;
    const char* expected;
  } cases[] = {
      {5, "Access is denied.\r\n", "Debug:RP6: err code:5:Access is denied.\r\n\r\n\r\n"},
      {0x80070005u, "Access is denied.\r\n", "Debug:RP6: err code:5:Access is denied.\r\n\r\n\r\n"},
      {12029, "", "Debug:RP6: err code:12029:\r\n\r\n"},  // no text for the code
      {65535, "x", "Debug:RP6: err code:65535:x\r\n\r\n"},
  };
  for (const Case& c : cases) {
    remove(LogPath().c_str());
    log_.SetLogLevel(3);
    env_.pending = c.pending;
    env_.message = c.message;
    log_.LogLastError(3, "RP6");
    EXPECT_EQ(Written(), c.expected);
    EXPECT_EQ(env_.looked_up, c.pending & 0xFFFFu);
    EXPECT_EQ(env_.pending, 0u);
  }
}

TEST_F(LogTest, LogLastErrorClearsTheErrorAlsoWhenTheEntryIsSuppressed) {
  log_.SetLogLevel(0);
  env_.pending = 5;
  log_.LogLastError(3, "RP6");
  EXPECT_EQ(env_.pending, 0u);
  EXPECT_EQ(env_.looked_up, 5u);
  EXPECT_FALSE(Exists(LogPath()));
}

TEST_F(LogTest, LogLastErrorCutsLongNamesAndMessages) {
  env_.pending = 5;
  env_.message = std::string(300, 'm');
  log_.LogLastError(1, std::string(1000, 'n').c_str());
  EXPECT_EQ(Written(),
            std::string(292, 'n') + ": err code:5:" + std::string(200, 'm') + "\r\n\r\n");
}

TEST_F(LogTest, WritingAnEntryKeepsThePendingError) {
  env_.pending = 5;
  log_.LogText(1, "between steps");
  EXPECT_EQ(env_.pending, 5u);
}

TEST_F(LogTest, ThePathIsBuiltOnceByTheFirstWrittenEntry) {
  std::string original = dir_;
  log_.SetLogLevel(1);
  env_.temp = dir_ + "/elsewhere";
  log_.LogText(3, "suppressed");  // does not build the path
  EXPECT_EQ(env_.opens, 0);
  env_.temp = original;
  log_.LogText(1, "first");
  env_.temp = dir_ + "/elsewhere";
  log_.LogText(1, "second");
  EXPECT_EQ(Written(), "first\r\nsecond\r\n");
}

TEST_F(LogTest, MissingOrTooLongTempDirectoryWritesNoLog) {
  for (const std::string& temp :
       {std::string(), std::string(240, 'd'), dir_ + "/" + std::string(250, 'd')}) {
    env_.temp = temp;
    env_.opens = 0;
    CLog log(&env_);
    log.LogText(1, "dropped");
    EXPECT_EQ(env_.opens, 0) << temp.size();
  }
  // The longest directory that fits: 239 characters.
  std::string deep = dir_ + "/" + std::string(238 - dir_.size(), 'd');
  ASSERT_EQ(deep.size(), 239u);
  ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  env_.temp = deep;
  CLog log(&env_);
  log.LogText(1, "kept");
  EXPECT_EQ(Slurp(deep + "/Tarnavo.log"), "kept\r\n");
  remove((deep + "/Tarnavo.log").c_str());
  rmdir(deep.c_str());
}

TEST_F(LogTest, AnEntryWhoseFileCannotBeOpenedIsDroppedAndTheNextTriesAgain) {
  std::string missing = dir_ + "/later";
  env_.temp = missing;
  log_.LogText(1, "dropped");
  ASSERT_EQ(mkdir(missing.c_str(), 0700), 0);
  log_.LogText(1, "kept");
  EXPECT_EQ(Slurp(missing + "/Tarnavo.log"), "kept\r\n");
  remove((missing + "/Tarnavo.log").c_str());
  rmdir(missing.c_str());
}

TEST(LogPlatformTest, LogLastErrorReportsErrno) {
  // The platform's own pending error: errno and its strerror text.
  std::string dir = MakeTempFolder();
  std::string saved = getenv("temp") != nullptr ? getenv("temp") : "";
  setenv("temp", dir.c_str(), 1);
  CLog log(Env::Default());
  log.SetLogLevel(3);
  errno = EACCES;
  log.LogLastError(3, "RP6");
  EXPECT_EQ(errno, 0);
  std::string expected = std::string("Debug:RP6: err code:") + std::to_string(EACCES) + ":" +
                         strerror(EACCES) + "\r\n\r\n";
  EXPECT_EQ(Slurp(dir + "/Tarnavo.log"), expected);
  if (saved.empty()) {
    unsetenv("temp");
  } else {
    setenv("temp", saved.c_str(), 1);
  }
  remove((dir + "/Tarnavo.log").c_str());
  rmdir(dir.c_str());
}

}  // namespace
}  // namespace tnv
