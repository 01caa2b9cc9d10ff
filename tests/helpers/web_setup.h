// What the web end-to-end tests share: a library whose first settings exchange answers at once
// (against the test server, or a closed port when a logging level is stored), and the ports of
// the staged faults.
#ifndef TNV_TESTS_HELPERS_WEB_SETUP_H_
#define TNV_TESTS_HELPERS_WEB_SETUP_H_

#include <gtest/gtest.h>

#include <string>

#include "helpers/harness.h"
#include "helpers/store_access.h"
#include "helpers/support_setup.h"

namespace e2e {

constexpr const char kUnreachable[] = "Server unreachable. Check Internet connection.";

class WebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearStoredValues();
    RemoveFile(LogPath());
    HttpGet("/_reset");
  }
  void TearDown() override {
    lib_.Unload();
    RemoveFile(LogPath());
  }

  // Loads the library and makes its first call. With a level, the stored settings record
  // sets it (and the settings exchange fails); without, the exchange succeeds.
  void Start(int level = -1) {
    if (level >= 0) {
      StoreSettingsRecord(level);
    } else {
      PutStoredString("URLSETTINGS", FixtureUrl("/echo?body=settings"));
    }
    PutStoredString("URLHISTORY", FixtureUrl(""));
    lib_.Load();
    lib_.Call(-8, nullptr);
  }

  // "http://127.0.0.1:PORT/" of a staged fault (stall, reset, cut, closed).
  static std::string FaultUrl(const std::string& kind) {
    return "http://127.0.0.1:" + HttpGet("/web/fault?kind=" + kind) + "/";
  }

  // What the log gained while fn ran.
  template <typename Fn>
  std::string Appended(Fn fn) {
    size_t before = ReadFile(LogPath()).size();
    fn();
    std::string after = ReadFile(LogPath());
    return after.size() >= before ? after.substr(before) : after;
  }

  Library lib_;
};

}  // namespace e2e

#endif  // TNV_TESTS_HELPERS_WEB_SETUP_H_
