// The library against tnv serve --local: the settings reply switches the local source on, and
// the local quote server on 127.0.0.1:16239 overwrites fields and fills the local-only ones.
// These tests run only where the server was started with --local (TNV_SERVE_LOCAL=1), in a
// run of their own, since port 16239 is shared by every test program of the machine.
#include <gtest/gtest.h>

#include <string>

#include "helpers/serve_setup.h"

namespace e2e {
namespace {

class ServeLocalTest : public ServeTest {
 protected:
  void SetUp() override {
    if (GetEnv("TNV_SERVE_LOCAL") != "1") GTEST_SKIP() << "tnv serve runs without --local";
    ServeTest::SetUp();
  }
};

TEST_F(ServeLocalTest, TheLocalServerFillsTheLocalFields) {
  Start();
  lib_.Call(1, "MSFT,IBM");
  EXPECT_EQ(lib_.Call(1101, nullptr).text, "tnv-3.0.0");
  for (const char* symbol : {"MSFT", "IBM"}) {
    std::vector<std::string> today = ServedDay(symbol, 0), before = ServedDay(symbol, 1);
    ASSERT_EQ(today.size(), 7u);
    EXPECT_EQ(Field(2, symbol), today[4]) << symbol;   // LastPrice, column d
    EXPECT_EQ(Field(4, symbol), today[2]) << symbol;   // DayHigh, column j: no blank
    EXPECT_EQ(Field(5, symbol), today[3]) << symbol;   // DayLow, column k
    EXPECT_EQ(Field(31, symbol), before[4]) << symbol; // LocalO: the previous close
    double last = atof(today[4].c_str()), prev = atof(before[4].c_str());
    EXPECT_EQ(Field(27, symbol), last > prev ? "U" : last < prev ? "D" : "F") << symbol;
    EXPECT_FALSE(Field(30, symbol).empty()) << symbol;  // LocalN: percent change
    EXPECT_FALSE(Field(32, symbol).empty()) << symbol;  // LocalP: typical price
  }
}

TEST_F(ServeLocalTest, ASettingsReplyWithTheLocalSwitchOffLeavesTheLocalServerAlone) {
  Start("?local=0");
  lib_.Call(1, "MSFT");
  EXPECT_EQ(lib_.Call(1101, nullptr).text, "");
  EXPECT_EQ(Field(27, "MSFT"), "");
}

}  // namespace
}  // namespace e2e
