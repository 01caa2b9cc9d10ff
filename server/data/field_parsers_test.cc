#include "server/data/field_parsers.h"

#include <gtest/gtest.h>

namespace serve {
namespace {

TEST(FieldParsers, DatesNumbersAndSymbols) {
  int32_t date = 0;
  EXPECT_TRUE(ParseIsoDate("2024-02-29", &date));
  EXPECT_EQ(date, 20240229);
  for (const char* bad : {"2023-02-29", "2026-13-01", "2026-00-10", "2026-1-10", "20261210", ""}) {
    EXPECT_FALSE(ParseIsoDate(bad, &date)) << bad;
  }
  EXPECT_TRUE(IsValidSymbol("BRK.B"));
  EXPECT_TRUE(IsValidSymbol("^DJI"));
  for (const char* bad : {"", "ABCDEFGHIJKL", "A,B", "A+B", "A\"B"}) EXPECT_FALSE(IsValidSymbol(bad)) << bad;
}

}  // namespace
}  // namespace serve
