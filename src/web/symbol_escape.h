// Symbols in URLs: a symbol is data, never a piece of the URL's syntax. Every byte of it
// outside A-Z a-z 0-9 and ". ^ = _ -" is written as %XX (upper-case hexadecimal digits), so
// that no symbol can add a query field ("&"), end the query ("#"), or climb the path ("../",
// "..\", which WinINet folds wherever they stand).
#ifndef TNV_WEB_SYMBOL_ESCAPE_H_
#define TNV_WEB_SYMBOL_ESCAPE_H_

#include <cstdint>

namespace tnv {

// The length of the escaped form of the length bytes of symbol.
uint32_t EscapedSymbolLength(const char* symbol, uint32_t length);

// Writes the escaped form of the length bytes of symbol to out, which has room for at least
// EscapedSymbolLength bytes (no terminator is written), and returns its length.
uint32_t EscapeSymbol(const char* symbol, uint32_t length, char* out);

}  // namespace tnv

#endif  // TNV_WEB_SYMBOL_ESCAPE_H_
