#include "support/csv_columns.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tnv {
namespace {

TEST(TagColumnTest, CountsLowerCaseLettersBeforeTheMatch) {
  struct Case {
    const char* list;
    const char* tag;
    int32_t column;
  } cases[] = {
      {"sl1d1t1c1ohgv", "s", 0},   {"sl1d1t1c1ohgv", "l1", 1}, {"sl1d1t1c1ohgv", "o", 5},
      {"sl1d1t1c1ohgv", "v", 8},   {"sl1d1t1c1ohgv", "l9", -1}, {"sk3k", "k", 1},
      {"sk3k", "k3", 1},           {"skk3", "k3", 2},           {"s", "x", -1},
      {"", "s", -1},               {"SAs", "s", 0},             {"s1-2,l1", "l1", 1},
      {"sa", "a0", -1},            {"sa0", "a", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TagColumn(c.list, c.tag), c.column) << c.list << " / " << c.tag;
  }
}

// The column as a fresh, X-filled 12-byte destination shows it after the extraction.
std::string Extracted(const char* text, int32_t column, int32_t width = 12) {
  char destination[16];
  memset(destination, 'X', sizeof(destination));
  destination[sizeof(destination) - 1] = '\0';
  ExtractCsvColumn(destination, width, text, column);
  return std::string(destination, sizeof(destination) - 1);
}

TEST(ExtractCsvColumnTest, CopiesOneColumnByTheCsvRules) {
  struct Case {
    const char* text;
    int32_t column;
    const char* expected;  // the first 15 bytes of the destination; '\0' shown as '|'
  } cases[] = {
      {"\"MSFT\",25.10\r\n", 0, "MSFT|XXXXXXXXXX"},
      {"\"MSFT\",25.10\r\n", 1, "25.10\r|XXXXXXXX"},      // the CR stays with the column
      {"a,\"x,y\",b", 1, "x,y|XXXXXXXXXXX"},             // a comma inside quotes
      {"a,b\nc,d", 2, "c|XXXXXXXXXXXXX"},                // counted on across LF
      {"a,\"b\nc\",d", 2, "d|XXXXXXXXXXXXX"},            // LF inside quotes
      {"a,,b", 1, "XXXXXXXXXXXXXXX"},                    // empty: unchanged
      {"a,\"\",b", 1, "XXXXXXXXXXXXXXX"},                // only quotes: unchanged
      {"a,b", 5, "XXXXXXXXXXXXXXX"},                     // beyond the text: unchanged
      {"a,\"\"\"b\"\"\",c", 1, "b|XXXXXXXXXXXXX"},       // doubled quotes dropped
      {"0123456789ABCDEF,z", 0, "0123456789A|XXX"},      // width 12: 11 characters
      {"a,b\rc,d", 1, "b\rc|XXXXXXXXXXX"},               // CR is ordinary
  };
  for (const Case& c : cases) {
    std::string expected = c.expected;
    for (char& ch : expected) {
      if (ch == '|') ch = '\0';
    }
    EXPECT_EQ(Extracted(c.text, c.column), expected) << c.text << " column " << c.column;
  }
}

TEST(ExtractCsvColumnTest, WidthOneOrLessNeverWrites) {
  EXPECT_EQ(Extracted("abc", 0, 1), std::string(15, 'X'));
  EXPECT_EQ(Extracted("abc", 0, 0), std::string(15, 'X'));
  EXPECT_EQ(Extracted("abc", 0, 2), std::string("a") + '\0' + std::string(13, 'X'));
}

TEST(ExtractCsvColumnTest, ShorterValueLeavesTheBytesBehindItsTerminator) {
  char field[10] = "123456789";
  ExtractCsvColumn(field, 10, "ab", 0);
  EXPECT_EQ(std::string(field, 9), std::string("ab") + '\0' + "456789");
}

TEST(ExtractTaggedFieldTest, WritesOnlyWhenTheTagIsListed) {
  char field[10] = "old";
  ExtractTaggedField(field, 10, "v", "sl1", "X,1,2");
  EXPECT_STREQ(field, "old");
  ExtractTaggedField(field, 10, "l1", "sl1", "X,1,2");
  EXPECT_STREQ(field, "1");
}

}  // namespace
}  // namespace tnv
