// PosixEnv in a shared temporary folder: links planted under the library's file names are never
// followed, and without a temporary variable the files go into a folder of the user's own.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/posix/posix_parts.h"

namespace tnv {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class EnvPosixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = getenv("TMPDIR");
    std::string templ = std::string(base != nullptr && base[0] ? base : "/tmp") + "/tnv-env-XXXXXX";
    root_ = mkdtemp(&templ[0]);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::string root_;
  Env* env_ = Env::Default();
};

TEST_F(EnvPosixTest, LinksInPlaceOfAFileAreNeverFollowed) {
  const std::string outside = root_ + "/outside.txt";
  std::ofstream(outside) << "not the library's";
  const std::string link = root_ + "/tmp26871000.txt";
  const std::string dangling = root_ + "/rmp26871000.txt";
  ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);
  ASSERT_EQ(symlink((root_ + "/created-through-link").c_str(), dangling.c_str()), 0);
  for (unsigned mode : {unsigned{kOpenExisting}, unsigned{kOpenExisting | kText},
                        unsigned{kCreate | kTruncate}, unsigned{kCreate | kAppend},
                        unsigned{kCreate | kExclusive}, unsigned{kAppend}}) {
    EXPECT_EQ(env_->OpenFile(link.c_str(), mode), nullptr) << mode;
    EXPECT_EQ(env_->OpenFile(dangling.c_str(), mode), nullptr) << mode;
  }
  EXPECT_EQ(Slurp(outside), "not the library's");
  EXPECT_FALSE(std::filesystem::exists(root_ + "/created-through-link"));
}

TEST_F(EnvPosixTest, ExclusiveCreationFailsOnAnExistingName) {
  const std::string path = root_ + "/file";
  ASSERT_NE(env_->OpenFile(path.c_str(), kCreate | kExclusive), nullptr);
  EXPECT_EQ(env_->OpenFile(path.c_str(), kCreate | kExclusive), nullptr);
  EXPECT_NE(env_->OpenFile(path.c_str(), kCreate), nullptr);
}

// Without temp, TEMP, TMP and TMPDIR the directory is a folder of the user's own inside the
// shared one, and only a folder that nobody else can have planted or can write to.
class OwnTempFolderTest : public EnvPosixTest {
 protected:
  void SetUp() override {
    EnvPosixTest::SetUp();
    for (const char* name : {"temp", "TEMP", "TMP", "TMPDIR"}) {
      const char* v = getenv(name);
      saved_.push_back({name, v != nullptr ? v : "", v != nullptr});
      unsetenv(name);
    }
    posix::SetSharedTempForTesting(root_.c_str());
    own_ = root_ + "/Tarnavo3-" + std::to_string(geteuid());
  }
  void TearDown() override {
    posix::SetSharedTempForTesting("/tmp");
    for (const Saved& s : saved_) {
      if (s.had) setenv(s.name, s.value.c_str(), 1);
    }
    EnvPosixTest::TearDown();
  }

  std::string Directory(uint32_t* length) {
    char out[512];
    memset(out, 'x', sizeof(out));
    *length = env_->TempDirectory(out, sizeof(out));
    return std::string(out, strnlen(out, sizeof(out)));
  }

  struct Saved {
    const char* name;
    std::string value;
    bool had;
  };
  std::vector<Saved> saved_;
  std::string own_;
};

TEST_F(OwnTempFolderTest, IsCreatedWithMode0700AndReused) {
  uint32_t length = 0;
  EXPECT_EQ(Directory(&length), own_);
  EXPECT_EQ(length, own_.size());
  struct stat st;
  ASSERT_EQ(lstat(own_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::ofstream(own_ + "/tmp26871000.txt") << "kept";
  EXPECT_EQ(Directory(&length), own_);
  EXPECT_EQ(Slurp(own_ + "/tmp26871000.txt"), "kept");
}

TEST_F(OwnTempFolderTest, AFolderThatIsNotSafelyTheUsersIsNotUsed) {
  const std::string elsewhere = root_ + "/elsewhere";
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
  struct Case {
    const char* what;
    void (*plant)(const std::string& own, const std::string& elsewhere);
  } cases[] = {
      {"a link to another folder",
       [](const std::string& own, const std::string& to) { symlink(to.c_str(), own.c_str()); }},
      {"a file", [](const std::string& own, const std::string&) { std::ofstream(own) << "x"; }},
      {"a folder others may write to",
       [](const std::string& own, const std::string&) {
         mkdir(own.c_str(), 0700);
         chmod(own.c_str(), 0777);
       }},
      {"a folder of another user",
       [](const std::string& own, const std::string&) {
         mkdir(own.c_str(), 0700);
         if (chown(own.c_str(), geteuid() + 1, static_cast<gid_t>(-1)) != 0) unlink(own.c_str());
       }},
  };
  for (const Case& c : cases) {
    c.plant(own_, elsewhere);
    struct stat st;
    if (lstat(own_.c_str(), &st) != 0) continue;  // not possible for this user: nothing to test
    uint32_t length = 0;
    EXPECT_EQ(Directory(&length), "") << c.what;
    EXPECT_GE(length, 512u) << c.what << ": counts as a directory that fits no buffer";
    std::filesystem::remove(own_);
  }
}

}  // namespace
}  // namespace tnv
