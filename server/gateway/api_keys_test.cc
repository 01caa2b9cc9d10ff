#include "server/gateway/api_keys.h"
#include "server/gateway/user_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace gateway {
namespace {

constexpr char kKey[] = "k3y-f0r-tests";

class ApiKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/tnv-keys-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    unsetenv("TNV_TEST_KEY");
    mkdir((folder_ + "/Tarnavo3").c_str(), 0700);
    path_ = KeyFilePath("svc");
  }
  void TearDown() override {
    unlink(path_.c_str());
    rmdir((folder_ + "/Tarnavo3").c_str());
    rmdir(folder_.c_str());
    unsetenv("XDG_CONFIG_HOME");
  }
  void WriteKeyFile(mode_t mode) {
    std::ofstream(path_) << "  " << kKey << "  \nsecond line\n";
    chmod(path_.c_str(), mode);
  }
  std::string folder_, path_;
};

TEST_F(ApiKeysTest, FromTheEnvironmentFirst) {
  WriteKeyFile(0600);
  setenv("TNV_TEST_KEY", "from-env", 1);
  std::string key, error;
  ASSERT_TRUE(LoadKey("svc", "TNV_TEST_KEY", &key, &error));
  EXPECT_EQ(key, "from-env");
  unsetenv("TNV_TEST_KEY");
}

TEST_F(ApiKeysTest, KeyFileReadableOnlyByItsOwner) {
  EXPECT_EQ(path_, folder_ + "/Tarnavo3/svc.key");
  struct Case {
    mode_t mode;
    bool ok;
  } cases[] = {{0600, true}, {0400, true}, {0640, false}, {0604, false}};
  for (const Case& c : cases) {
    WriteKeyFile(c.mode);
    std::string key, error;
    EXPECT_EQ(LoadKey("svc", "TNV_TEST_KEY", &key, &error), c.ok) << std::oct << c.mode;
    EXPECT_EQ(key, c.ok ? kKey : "") << std::oct << c.mode;
    if (!c.ok) {
      EXPECT_NE(error.find("chmod 600"), std::string::npos) << error;
      EXPECT_EQ(error.find(kKey), std::string::npos) << error;
    }
  }
}

TEST_F(ApiKeysTest, NoKeyAtAll) {
  std::string key = "old", error;
  EXPECT_TRUE(LoadKey("svc", "TNV_TEST_KEY", &key, &error));
  EXPECT_EQ(key, "");
}

TEST_F(ApiKeysTest, ALinkIsNotFollowed) {
  std::string target = folder_ + "/elsewhere.key";
  std::ofstream(target) << kKey;
  chmod(target.c_str(), 0600);
  ASSERT_EQ(symlink(target.c_str(), path_.c_str()), 0);
  std::string key, error;
  EXPECT_FALSE(LoadKey("svc", nullptr, &key, &error));
  EXPECT_EQ(key, "");
  unlink(target.c_str());
}

TEST(HideKeysTest, EveryKeyIsMaskedOnce) {
  struct Case {
    const char* key;
    const char* text;
    const char* hidden;
  } cases[] = {
      {"td-key-0123", "bad key td-key-0123 (td-key-0123)", "bad key *** (***)"},
      {"*", "a*b**", "a***b******"},  // a key within the mask: masked, not searched again
      {"**", "x***y", "x****y"},
      {"***", "***", "***"},
      {"", "nothing to hide", "nothing to hide"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HideKeys(c.text, {{"twelvedata", c.key}}), c.hidden) << c.key;
  }
}

}  // namespace
}  // namespace gateway
