// A settings key of its own for each test: a fresh XDG_CONFIG_HOME, removed afterwards, and the
// variable put back as it was (unset when it was unset).
#ifndef TNV_TESTS_HELPERS_FRESH_SETTINGS_H_
#define TNV_TESTS_HELPERS_FRESH_SETTINGS_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace tnv {

class FreshSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = getenv("TMPDIR");
    std::string templ =
        std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/tnv-settings-XXXXXX";
    const char* made = mkdtemp(&templ[0]);
    ASSERT_NE(made, nullptr) << "mkdtemp " << templ;
    config_ = made;
    const char* saved = getenv("XDG_CONFIG_HOME");
    had_saved_ = saved != nullptr;
    if (had_saved_) saved_ = saved;
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
  }
  void TearDown() override {
    if (had_saved_) {
      setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    if (config_.empty()) return;  // SetUp failed before the folder was made
    std::error_code error;
    std::filesystem::remove_all(config_, error);
    EXPECT_FALSE(error) << error.message();
  }

  std::string config_;
  std::string saved_;
  bool had_saved_ = false;
};

}  // namespace tnv

#endif  // TNV_TESTS_HELPERS_FRESH_SETTINGS_H_
