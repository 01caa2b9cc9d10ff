#include "support/tab_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tnv {
namespace {

TEST(TabFieldsTest, TakesOneFieldWithoutQuotes) {
  struct Case {
    const char* text;
    int32_t index;
    int32_t width;  // 0: the unlimited member
    const char* expected;
  } cases[] = {
      {"a\tb\"c\td", 1, 0, "bc"},      {"a\tb\"c\td", 0, 0, "a"},
      {"a\tb\"c\td", 2, 0, "d"},       {"a\tb\"c\td", 3, 0, "old"},
      {"a\t\tc", 1, 0, "old"},          {"\"09:30\"", 0, 8, "09:30"},
      {"12:30:45", 0, 8, "12:30:4"},    {"abc", 0, 1, "old"},
      {"x\t\"\"\ty", 1, 0, "old"},      {"", 0, 0, "old"},
  };
  for (const Case& c : cases) {
    char out[16] = "old";
    if (c.width == 0) {
      ExtractTabField(out, c.text, c.index, '\t');
    } else {
      ExtractTabFieldLimited(out, c.width, c.text, c.index, '\t');
    }
    EXPECT_STREQ(out, c.expected) << c.text << " field " << c.index;
  }
}

TEST(TabFieldsTest, ReturnsWhereTheFieldBegins) {
  const char* text = "a\t\"bc\"\td";
  char out[8] = {};
  EXPECT_EQ(ExtractTabField(out, text, 1, '\t'), text + 2);
  EXPECT_EQ(ExtractTabField(out, text, 5, '\t'), nullptr);
  EXPECT_EQ(ExtractTabFieldLimited(out, 4, "a\t\tb", 1, '\t'), nullptr);
}

TEST(TabFieldsTest, ShorterFieldKeepsTheBytesBehindItsTerminator) {
  char out[8] = "wxyz";
  ExtractTabFieldLimited(out, 8, "ab", 0, '\t');
  EXPECT_EQ(std::string(out, 5), std::string("ab") + '\0' + "z" + '\0');
}

}  // namespace
}  // namespace tnv
