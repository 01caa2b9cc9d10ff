// The contract of the platform layer, run against the platform of each build: PosixEnv
// natively, WindowsEnv cross-built and run under Wine. Every case uses a folder of its own in
// the current directory.
#include "platform/env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <direct.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tnv {
namespace {

// Sets a variable of this process for as long as it lives, then puts the old value back.
class ScopedVariable {
 public:
  // Records the old value before setting the new one, so that the destructor can put it back; a
  // variable that had no value is removed again instead.
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
#if defined(_WIN32)
    char old[4096];
    DWORD n = GetEnvironmentVariableA(name, old, sizeof(old));
    // GetEnvironmentVariableA returns 0 for a missing variable, the length without the NUL when
    // the value fits, and the room it needs when it does not; only the middle case counts as an
    // old value here.
    had_ = n > 0 && n < sizeof(old);
    if (had_) old_.assign(old, n);
    SetEnvironmentVariableA(name, value.c_str());
#else
    // The text is copied into old_ before setenv, since setenv may change the storage that
    // getenv's pointer points into.
    const char* old = getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value.c_str(), 1);
#endif
  }
  ~ScopedVariable() {
#if defined(_WIN32)
    // A null value makes SetEnvironmentVariableA delete the variable, so one that was missing
    // before is missing again.
    SetEnvironmentVariableA(name_, had_ ? old_.c_str() : nullptr);
#else
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
#endif
  }
  // A copy would restore the old value twice, the second time over whatever was set in between.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  // Only the pointer is kept, so the caller's text must outlive the object; the tests pass
  // literals.
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// Creates one folder, owner-only on POSIX; false when it cannot be made, which includes a folder
// that exists already.
bool MakeFolder(const std::string& path) {
#if defined(_WIN32)
  return _mkdir(path.c_str()) == 0;
#else
  return mkdir(path.c_str(), 0700) == 0;
#endif
}

class EnvContractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // For example, TEST_F(EnvContractTest, OpenModes) works in the folder env-OpenModes.
    dir_ = std::string("env-") + info->name();
    ASSERT_TRUE(MakeFolder(dir_)) << dir_;
  }

  // Joins with the platform's separator, for example env-OpenModes/f on POSIX.
  std::string Path(const std::string& name) const { return dir_ + kPathSeparator + name; }

  void Write(const std::string& name, const std::string& bytes) {
    // kTruncate makes the new bytes replace the whole old content, and the write must report every
    // byte or the case fails.
    std::unique_ptr<File> file = env_->OpenFile(Path(name).c_str(), kCreate | kTruncate);
    ASSERT_NE(file, nullptr) << name;
    ASSERT_EQ(file->Write(bytes.data(), static_cast<uint32_t>(bytes.size())),
              static_cast<int32_t>(bytes.size()));
  }

  // The whole file read in pieces of `piece` bytes; "<missing>" when it cannot be opened.
  std::string Read(const std::string& name, unsigned mode = kOpenExisting, uint32_t piece = 4096) {
    // mode lets a case read in text mode, and piece sets the size of each Read, so that CR LF
    // pairs can be split across calls.
    std::unique_ptr<File> file = env_->OpenFile(Path(name).c_str(), mode);
    if (file == nullptr) return "<missing>";
    std::string text;
    std::vector<char> buffer(piece);
    int32_t n;
    while ((n = file->Read(buffer.data(), piece)) > 0) text.append(buffer.data(), n);
    return text;
  }

  std::vector<std::string> Matches(const std::string& pattern) {
    std::vector<std::string> names;
    // The captureless lambda converts to the plain function pointer ForEachMatch takes, and the
    // vector travels through arg; the names are sorted because directory order is not fixed.
    EXPECT_TRUE(env_->ForEachMatch(
        Path(pattern).c_str(),
        [](const char* name, void* arg) {
          static_cast<std::vector<std::string>*>(arg)->push_back(name);
        },
        &names));
    std::sort(names.begin(), names.end());
    return names;
  }

  Env* env_ = Env::Default();
  std::string dir_;
};

TEST_F(EnvContractTest, TextModeReadsCrLfAsLfAndStopsAtCtrlZ) {
  // The 0x1A byte is a literal of its own so that the escape does not swallow the hex digits of
  // "after". Text mode gives a, CR LF as LF, b, a lone CR kept, c, CR kept, CR LF as LF, d, CR
  // kept, then stops at 0x1A: 9 bytes.
  const std::string stored = std::string("a\r\nb\rc\r\r\nd\r") + "\x1a" + "after\r\n";
  Write("t.txt", stored);
  // Whatever the size of the reads, a CR LF pair that they split still reads as one LF.
  for (uint32_t piece : {1u, 2u, 3u, 4096u}) {
    EXPECT_EQ(Read("t.txt", kOpenExisting | kText, piece), "a\nb\rc\r\nd\r") << piece;
    // Binary mode returns the stored bytes unchanged, including the ones after 0x1A.
    EXPECT_EQ(Read("t.txt", kOpenExisting, piece), stored) << piece;
  }
  // After the 0x1A byte every read gives nothing.
  std::unique_ptr<File> file = env_->OpenFile(Path("t.txt").c_str(), kOpenExisting | kText);
  ASSERT_NE(file, nullptr);
  char buffer[64];
  EXPECT_EQ(file->Read(buffer, sizeof(buffer)), 9);
  EXPECT_EQ(file->Read(buffer, sizeof(buffer)), 0);
}

TEST_F(EnvContractTest, OpenModes) {
  EXPECT_EQ(env_->OpenFile(Path("none").c_str(), kOpenExisting), nullptr);
  Write("f", "first");
  {
    // Without kTruncate the content "first" stays, and kAppend puts "+more" after it.
    std::unique_ptr<File> file = env_->OpenFile(Path("f").c_str(), kCreate | kAppend);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Write("+more", 5), 5);
  }
  EXPECT_EQ(Read("f"), "first+more");
  // Write truncates, so the result is "new" rather than "newst+more".
  Write("f", "new");
  EXPECT_EQ(Read("f"), "new");
}

TEST_F(EnvContractTest, PatternSearchIgnoresTheCaseOfNames) {
  // rmp1.txt differs in its first letter, xtmp1.txt has a prefix before tmp, and tmp3.dat has the
  // wrong extension; the three other names match whatever their case.
  for (const char* name :
       {"tmpab.txt", "TMP1.TXT", "tMp2.Txt", "rmp1.txt", "xtmp1.txt", "tmp3.dat"}) {
    Write(name, "x");
  }
  // The expected list is in byte order: uppercase letters sort before lowercase ones, so TMP1.TXT
  // comes first.
  EXPECT_EQ(Matches("tmp*.txt"), (std::vector<std::string>{"TMP1.TXT", "tMp2.Txt", "tmpab.txt"}));
  EXPECT_EQ(Matches("TMP*.TXT"), (std::vector<std::string>{"TMP1.TXT", "tMp2.Txt", "tmpab.txt"}));
  EXPECT_EQ(Matches("qmp*.txt"), std::vector<std::string>{});  // nothing matches: still true
}

TEST_F(EnvContractTest, TemporaryDirectoryThatDoesNotFitTheRoom) {
  const std::string dir = "C:" + std::string(1, kPathSeparator) + "tnv-temp";  // 11 characters
  // PosixEnv looks at temp first; the folder need not exist, since only its text is copied.
  ScopedVariable temp("temp", dir);
  char out[40];
  struct Case {
    uint32_t room;
    bool fits;
  } cases[] = {{32, true}, {12, true}, {11, false}, {5, false}, {1, false}};
  for (const Case& c : cases) {
    // The '#' fill shows any byte written at out[room]; out has 40 bytes, so even out[32] lies
    // inside it.
    memset(out, '#', sizeof(out));
    uint32_t n = env_->TempDirectory(out, c.room);
    if (c.fits) {
      EXPECT_EQ(n, dir.size()) << c.room;
      EXPECT_EQ(std::string(out), dir) << c.room;
    } else {
      // When the text does not fit, the contract asks only for a length of at least room, not an
      // exact one.
      EXPECT_GE(n, c.room) << c.room;
      EXPECT_EQ(out[0], '\0') << c.room;
    }
    EXPECT_EQ(out[c.room], '#') << "nothing written past the room of " << c.room;
  }
}

TEST_F(EnvContractTest, RenameReplacesAnExistingFile) {
  Write("from", "new");
  Write("to", "old");
  ASSERT_TRUE(env_->RenameReplacing(Path("from").c_str(), Path("to").c_str()));
  EXPECT_EQ(Read("to"), "new");
  EXPECT_EQ(Read("from"), "<missing>");
  // The target "fresh" does not exist, so this checks that a rename works without anything to
  // replace.
  ASSERT_TRUE(env_->RenameReplacing(Path("to").c_str(), Path("fresh").c_str()));
  EXPECT_EQ(Read("fresh"), "new");
}

TEST_F(EnvContractTest, SyncOfAFileAndOfItsFolder) {
  {
    // The folder is new, so an exclusive create must succeed.
    std::unique_ptr<File> file = env_->OpenFile(Path("part").c_str(), kCreate | kExclusive);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->Write("synced", 6), 6);
    EXPECT_TRUE(file->Sync());
    EXPECT_EQ(file->Write("+", 1), 1);  // the file stays usable after a sync
    EXPECT_TRUE(file->Sync());
  }
  ASSERT_TRUE(env_->RenameReplacing(Path("part").c_str(), Path("whole").c_str()));
  EXPECT_TRUE(env_->SyncDirectoryOf(Path("whole").c_str()));
  // With no separator in the name, the folder is the current directory.
  EXPECT_TRUE(env_->SyncDirectoryOf("in-the-current-folder"));
  EXPECT_EQ(Read("whole"), "synced+");
}

TEST_F(EnvContractTest, FailedCallsLeaveAPendingErrorWithAText) {
  const std::string missing = Path("none");
  // The search must fail to start in a folder that does not exist; a missing name inside an
  // existing folder would still return true.
  const std::string missing_dir = Path("no-dir") + kPathSeparator + "tmp*.txt";
  struct Case {
    const char* call;
    bool (*run)(Env* env, const std::string& missing, const std::string& missing_dir);
  } cases[] = {
      {"OpenFile",
       [](Env* env, const std::string& path, const std::string&) {
         return env->OpenFile(path.c_str(), kOpenExisting) != nullptr;
       }},
      {"RemoveFile",
       [](Env* env, const std::string& path, const std::string&) {
         return env->RemoveFile(path.c_str());
       }},
      {"RenameReplacing",
       [](Env* env, const std::string& path, const std::string&) {
         return env->RenameReplacing(path.c_str(), (path + "2").c_str());
       }},
      {"ForEachMatch",
       [](Env* env, const std::string&, const std::string& pattern) {
         return env->ForEachMatch(pattern.c_str(), [](const char*, void*) {}, nullptr);
       }},
  };
  for (const Case& c : cases) {
    // Cleared first, so a non-zero code afterwards can only come from the failed call.
    env_->SetLastError(0);
    EXPECT_FALSE(c.run(env_, missing, missing_dir)) << c.call;
    const uint32_t code = env_->LastError();
    EXPECT_NE(code, 0u) << c.call;
    char text[256];
    EXPECT_TRUE(env_->ErrorText(code, text, sizeof(text))) << c.call;
    EXPECT_NE(text[0], '\0') << c.call;
  }
}

TEST_F(EnvContractTest, PendingErrorIsKeptAsSetAndByTheSettingsStore) {
  env_->SetLastError(5);
  EXPECT_EQ(env_->LastError(), 5u);
  env_->SetLastError(0);
  EXPECT_EQ(env_->LastError(), 0u);

  // A non-zero code set beforehand shows whether the settings calls leave it as it was.
  env_->SetLastError(13);
  ASSERT_TRUE(env_->SetValue("TNVCONTRACT", kValueString, "v", 1));
  EXPECT_EQ(env_->LastError(), 13u) << "SetValue";
  char out[8];
  uint32_t size = sizeof(out);
  ASSERT_TRUE(env_->QueryValue("TNVCONTRACT", out, &size));
  // One byte was stored as text, and it comes back as two bytes with its NUL.
  EXPECT_EQ(std::string(out, size), std::string("v\0", 2));
  EXPECT_EQ(env_->LastError(), 13u) << "QueryValue";
  size = sizeof(out);
  EXPECT_FALSE(env_->QueryValue("TNVMISSING", out, &size));
  EXPECT_EQ(env_->LastError(), 13u) << "QueryValue of a missing value";
  char text[256];
  // The result is not checked here; only the pending code is.
  env_->ErrorText(2, text, sizeof(text));
  EXPECT_EQ(env_->LastError(), 13u) << "ErrorText";
  // Cleared again so that no code carries over into later cases on this thread.
  env_->SetLastError(0);
}

}  // namespace
}  // namespace tnv
