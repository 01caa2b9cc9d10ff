#include <gtest/gtest.h>

#include <string>

#include "web/symbol_escape.h"

namespace tnv {
namespace {

std::string Escaped(const std::string& symbol) {
  const uint32_t length = static_cast<uint32_t>(symbol.size());
  std::string out(EscapedSymbolLength(symbol.data(), length) + 1, '#');
  const uint32_t n = EscapeSymbol(symbol.data(), length, &out[0]);
  EXPECT_EQ(n + 1, out.size());
  EXPECT_EQ(out.back(), '#') << "nothing written past the escaped length";
  out.pop_back();
  return out;
}

TEST(SymbolEscapeTest, OnlyLettersDigitsAndFiveMarksStayAsTheyAre) {
  struct Case {
    std::string symbol;
    std::string escaped;
  } cases[] = {
      {"MSFT", "MSFT"},
      {"BRK.B", "BRK.B"},
      {"^GSPC", "^GSPC"},
      {"EURUSD=X", "EURUSD=X"},
      {"ab_c-9", "ab_c-9"},
      {"../../x", "..%2F..%2Fx"},
      {"..\\..\\..\\x", "..%5C..%5C..%5Cx"},
      {"A&s=B", "A%26s=B"},
      {"a#b?c", "a%23b%3Fc"},
      {"100%", "100%25"},
      {"a+b c", "a%2Bb%20c"},
      {"\xC4\x7F\x01", "%C4%7F%01"},
      {std::string("a\0b", 3), "a%00b"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Escaped(c.symbol), c.escaped) << c.symbol;
}

}  // namespace
}  // namespace tnv
