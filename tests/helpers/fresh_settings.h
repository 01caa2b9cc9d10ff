// A settings key of its own for each test: a fresh XDG_CONFIG_HOME, removed afterwards.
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
    std::string templ = std::string(base != nullptr && base[0] ? base : "/tmp") + "/tnv-settings-XXXXXX";
    config_ = mkdtemp(&templ[0]);
    const char* saved = getenv("XDG_CONFIG_HOME");
    saved_ = saved != nullptr ? saved : "";
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
  }
  void TearDown() override {
    setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    std::error_code error;
    std::filesystem::remove_all(config_, error);
    EXPECT_FALSE(error) << error.message();
  }

  std::string config_;
  std::string saved_;
};

}  // namespace tnv

#endif  // TNV_TESTS_HELPERS_FRESH_SETTINGS_H_
