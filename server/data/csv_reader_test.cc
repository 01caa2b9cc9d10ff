#include "server/data/csv_reader.h"

#include <gtest/gtest.h>

namespace serve {
namespace {

TEST(SplitCsvLine, QuotedFieldsAndErrors) {
  std::vector<std::string> f;
  std::string error;
  ASSERT_TRUE(SplitCsvLine("a,\"b, \"\"c\"\"\",,d", &f, &error));
  EXPECT_EQ(f, (std::vector<std::string>{"a", "b, \"c\"", "", "d"}));
  ASSERT_TRUE(SplitCsvLine("", &f, &error));
  EXPECT_EQ(f, (std::vector<std::string>{""}));
  for (const char* bad : {"a,\"b", "a,b\"c\"", "a,\"b\"c"}) {
    EXPECT_FALSE(SplitCsvLine(bad, &f, &error)) << bad;
    EXPECT_NE(error.find("column 2"), std::string::npos) << bad << ": " << error;
  }
}

TEST(SplitLines, LfAndCrLfAndALastLineWithoutEnd) {
  EXPECT_EQ(SplitLines("a\r\nb\nc"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(SplitLines("a\n\nb\n"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(SplitLines("").empty());
}

}  // namespace
}  // namespace serve
