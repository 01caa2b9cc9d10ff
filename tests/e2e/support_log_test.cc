// The log file through the library: the entry and exit lines of every call at level 3, the
// level test, and calls that keep answering when no log can be written.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "helpers/harness.h"
#include "helpers/store_access.h"
#include "helpers/support_setup.h"

namespace {

const char kNotFound[] =
    "\"IBM\" not found. Make sure TNVSymbols() has proper symbol selected.";

using e2e::LogPath;

bool MakeFolder(const std::string& path) {
#if defined(_WIN32)
  return CreateDirectoryA(path.c_str(), nullptr) != 0;
#else
  return mkdir(path.c_str(), 0700) == 0;
#endif
}

void RemoveFolder(const std::string& path) {
#if defined(_WIN32)
  RemoveDirectoryA(path.c_str());
#else
  rmdir(path.c_str());
#endif
}

class SupportLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    e2e::ClearStoredValues();
    e2e::RemoveFile(LogPath());
  }
  void TearDown() override {
    lib_.Unload();
    e2e::RemoveFile(LogPath());
  }

  // Loads the library with the stored logging level and makes its first call, so that the
  // first-call initialisation has applied the level.
  void Start(int level) {
    e2e::StoreSettingsRecord(level);
    lib_.Load();
    lib_.Call(-8, nullptr);
  }

  // What the log gained while fn ran.
  template <typename Fn>
  std::string Appended(Fn fn) {
    size_t before = e2e::ReadFile(LogPath()).size();
    fn();
    std::string after = e2e::ReadFile(LogPath());
    return after.size() >= before ? after.substr(before) : after;
  }

  e2e::Library lib_;
};

TEST_F(SupportLogTest, Level3FramesEveryCall) {
  Start(3);
  EXPECT_NE(e2e::ReadFile(LogPath()).find("Build 3001\r\nLogging level 3\r\n"), std::string::npos);
  const std::string a300(300, 'a');
  e2e::PutStoredString("LONGVALUE", std::string(200, 'z'));
  struct Case {
    int32_t number;
    const char* argument;
    std::string expected;
  } cases[] = {
      {-1, "abc", "Debug:TNVMain(-1,abc,...)\r\nDebug:TNVMain2(-1,abc,3.0.0)\r\n"},
      {-2, nullptr, "Debug:TNVMain(-2,(null),...)\r\nDebug:TNVMain2(-2,(null),Ready)\r\n"},
      {-1, "100%s%n", "Debug:TNVMain(-1,100%s%n,...)\r\nDebug:TNVMain2(-1,100%s%n,3.0.0)\r\n"},
      {2, "IBM",
       std::string("Debug:TNVMain(2,IBM,...)\r\n") + kNotFound + "\r\n" +
           "Debug:TNVMain2(-1000,IBM," + std::string(kNotFound).substr(0, 127) + ")\r\n"},
      // Part 0 is logged whole on entry and cut to 127 characters on exit, the result too.
      {-1, a300.c_str(),
       "Debug:TNVMain(-1," + a300 + ",...)\r\nDebug:TNVMain2(-1," + a300.substr(0, 127) +
           ",3.0.0)\r\n"},
      {-9, "LONGVALUE",
       "Debug:TNVMain(-9,LONGVALUE,...)\r\nDebug:TNVMain2(-9,LONGVALUE," + std::string(127, 'z') +
           ")\r\n"},
  };
  for (const Case& c : cases) {
    std::string got = Appended([&] { lib_.Call(c.number, c.argument); });
    EXPECT_EQ(got, c.expected) << c.number;
  }
}

// The first settings exchange runs at level 4 against a closed port: its failed step is
// logged with the platform's error code and its text, followed by an empty line.
TEST_F(SupportLogTest, FailedStepsCarryThePlatformError) {
  Start(0);
  std::string log = e2e::ReadFile(LogPath());
  size_t at = log.find(": err code:");
  ASSERT_NE(at, std::string::npos) << log;
  size_t digits = at + strlen(": err code:");
  size_t colon = log.find(':', digits);
  ASSERT_NE(colon, std::string::npos);
  std::string code = log.substr(digits, colon - digits);
  ASSERT_FALSE(code.empty());
  EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos) << code;
  EXPECT_GT(std::stol(code), 0);
  EXPECT_LT(std::stol(code), 65536);
  // The text may be empty: the system has none for WinINet's own codes.
  size_t end_of_text = log.find("\r\n", colon);
  ASSERT_NE(end_of_text, std::string::npos);
  EXPECT_EQ(log.compare(end_of_text, 4, "\r\n\r\n"), 0) << log;
}

TEST_F(SupportLogTest, LowerLevelsLeaveOutTheTrace) {
  struct Case {
    int level;
    bool start_line;      // "Build 3001 ..." is a level-1 entry
    bool not_found_line;  // the symbol-check message is a level-1 entry
  } cases[] = {{0, false, false}, {1, true, true}, {2, true, true}, {-3, false, false}};
  for (const Case& c : cases) {
    e2e::RemoveFile(LogPath());
    Start(c.level);
    std::string start = "Build 3001\r\nLogging level " + std::to_string(c.level) + "\r\n";
    EXPECT_EQ(e2e::ReadFile(LogPath()).find(start) != std::string::npos, c.start_line) << c.level;
    EXPECT_EQ(Appended([&] { lib_.Call(-1, "abc"); }), "") << c.level;
    EXPECT_EQ(Appended([&] { lib_.Call(2, "IBM"); }),
              c.not_found_line ? std::string(kNotFound) + "\r\n" : std::string())
        << c.level;
    lib_.Unload();
  }
}

TEST_F(SupportLogTest, CallsAnswerWhenNoLogCanBeWritten) {
  const std::string temp = e2e::TempDirectory();
  const std::string log = LogPath();
  const std::string missing = e2e::JoinPath(temp, "no-such-folder");
  const std::string too_long = e2e::JoinPath(temp, std::string(260, 'x'));
  for (const std::string& dir : {missing, too_long}) {
    e2e::ScopedEnv scoped("temp", dir.c_str());
    Start(3);
    EXPECT_EQ(lib_.Call(-1, "abc").text, "3.0.0");
    EXPECT_EQ(lib_.Call(2, "IBM").text, kNotFound);
    lib_.Unload();
    EXPECT_FALSE(e2e::FileExists(e2e::JoinPath(dir, "Tarnavo.log")));
    EXPECT_FALSE(e2e::FileExists(log));
  }
  // A log that cannot be opened: a folder stands where the file would be.
  ASSERT_TRUE(MakeFolder(LogPath()));
  Start(3);
  EXPECT_EQ(lib_.Call(-1, "abc").text, "3.0.0");
  EXPECT_EQ(lib_.Call(2, "IBM").value, 0);
  lib_.Unload();
  RemoveFolder(LogPath());
}

TEST_F(SupportLogTest, TheLogStaysWhereItWasFirstWritten) {
  Start(3);
  const std::string elsewhere = e2e::JoinPath(e2e::TempDirectory(), "elsewhere");
  ASSERT_TRUE(MakeFolder(elsewhere));
  {
    e2e::ScopedEnv scoped("temp", elsewhere.c_str());
    lib_.Call(-1, "moved");
  }
  EXPECT_NE(e2e::ReadFile(LogPath()).find("Debug:TNVMain(-1,moved,...)\r\n"), std::string::npos);
  EXPECT_FALSE(e2e::FileExists(e2e::JoinPath(elsewhere, "Tarnavo.log")));
  RemoveFolder(elsewhere);
}

}  // namespace
