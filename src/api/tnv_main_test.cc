#include "api/tnv_main.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tnv {
namespace {

TEST(TnvMainTest, AWorkBufferThatCannotBeObtainedAnswersOutOfMemory) {
  struct Case {
    int32_t number;
    int32_t value;
  } cases[] = {{-1, 1}, {1, 1}, {2, 0}, {26, 0}, {27, 1}, {43, 1}};
  for (const Case& c : cases) {
    char buffer[kResultBufferSize];
    memset(buffer, 0x55, sizeof(buffer));
    FailNextScratchForTesting();
    EXPECT_EQ(TNVMain(c.number, "MSFT", buffer), c.value) << c.number;
    EXPECT_STREQ(buffer, "TNVMain:Out of memory");
    for (size_t i = strlen(buffer); i < sizeof(buffer); ++i) ASSERT_EQ(buffer[i], 0);
  }
  // The next call finds its buffer again.
  char buffer[kResultBufferSize];
  EXPECT_EQ(TNVMain(-1, nullptr, buffer), 1);
  EXPECT_STREQ(buffer, "3.0.0");
}

}  // namespace
}  // namespace tnv
