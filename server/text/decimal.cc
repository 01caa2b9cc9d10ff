#include "server/text/decimal.h"

#include <cstdlib>

namespace textform {

std::optional<double> ParseDecimal(const std::string& text, bool negative_ok) {
  if (text.size() > kMaxDecimalLength) return std::nullopt;
  size_t i = 0;
  if (negative_ok && !text.empty() && text[0] == '-') ++i;
  int digits = 0, significant = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      ++digits;
      if (significant > 0 || c != '0') ++significant;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0 || significant > kMaxSignificantDigits) return std::nullopt;
  // At most 15 significant digits in 40 characters, no exponent: finite, and not rounded to 0.
  return std::strtod(text.c_str(), nullptr);
}

}  // namespace textform
