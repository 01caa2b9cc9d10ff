#include "server/text/decimal.h"

#include <gtest/gtest.h>

namespace textform {
namespace {

TEST(DecimalTest, OneRuleForEveryNumberText) {
  struct Case {
    const char* text;
    bool negative_ok;
    std::optional<double> value;
  } cases[] = {
      {"148.85001", false, 148.85001}, {"-40.32", true, -40.32},   {"0.5", false, 0.5},
      {".5", false, 0.5},              {"7.", false, 7.0},         {"0.000001234", false, 0.000001234},
      {"123456789012345", false, 123456789012345.0},
      {"-40.32", false, std::nullopt},  // a sign only where a negative number is meant
      {"+1", true, std::nullopt},       {"", true, std::nullopt},  {".", true, std::nullopt},
      {"-", true, std::nullopt},        {"1.2.3", true, std::nullopt}, {"1e5", true, std::nullopt},
      {" 1", true, std::nullopt},       {"1 ", true, std::nullopt}, {"nan", true, std::nullopt},
      {"inf", true, std::nullopt},      {"0x1p3", true, std::nullopt},
      {"1234567890123456", true, std::nullopt},  // 16 digits: more than a double holds
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDecimal(c.text, c.negative_ok), c.value) << c.text;
  // Never infinite, never rounded to nothing, however long the text.
  EXPECT_EQ(ParseDecimal(std::string(400, '9'), false), std::nullopt);
  EXPECT_EQ(ParseDecimal("0." + std::string(400, '0') + "1", false), std::nullopt);
  EXPECT_EQ(ParseDecimal(std::string(400, '0') + "1", false), std::nullopt);
}

}  // namespace
}  // namespace textform
