// The one rule for a decimal number written as text, wherever tnv serve reads one: the data
// folder's files, the public services' replies that write numbers as strings, and its own
// command-line options.
#ifndef TNV_SERVER_TEXT_DECIMAL_H_
#define TNV_SERVER_TEXT_DECIMAL_H_

#include <cstddef>
#include <optional>
#include <string>

namespace textform {

// The most significant digits a number may have: a double holds 15 exactly.
constexpr int kMaxSignificantDigits = 15;
// The longest text taken for a number (leading zeros and all).
constexpr size_t kMaxDecimalLength = 40;

// A number that fills the whole text: digits with at most one point among them and at least
// one digit, at most kMaxSignificantDigits of them from the first that is not 0, at most
// kMaxDecimalLength characters, and a leading "-" only when negative_ok. Nothing for anything
// else: blanks, "+", exponents, hex, NaN, infinities.
std::optional<double> ParseDecimal(const std::string& text, bool negative_ok);

}  // namespace textform

#endif  // TNV_SERVER_TEXT_DECIMAL_H_
