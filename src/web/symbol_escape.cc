#include "web/symbol_escape.h"

#include <cstring>

namespace tnv {

namespace {

constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

bool KeptAsIs(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         (c != '\0' && strchr(".^=_-", c) != nullptr);
}

}  // namespace

uint32_t EscapedSymbolLength(const char* symbol, uint32_t length) {
  uint32_t escaped = 0;
  for (uint32_t i = 0; i < length; ++i) escaped += KeptAsIs(symbol[i]) ? 1 : 3;
  return escaped;
}

uint32_t EscapeSymbol(const char* symbol, uint32_t length, char* out) {
  char* p = out;
  for (uint32_t i = 0; i < length; ++i) {
    const char c = symbol[i];
    if (KeptAsIs(c)) {
      *p++ = c;
      continue;
    }
    const unsigned char byte = static_cast<unsigned char>(c);
    *p++ = '%';
    *p++ = kUpperHexDigits[byte >> 4];
    *p++ = kUpperHexDigits[byte & 15];
  }
  return static_cast<uint32_t>(p - out);
}

}  // namespace tnv
