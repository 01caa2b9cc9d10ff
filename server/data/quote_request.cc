/*
 * Parses the query of a quote request into its tags and symbols, and judges requested symbols.
 * QueryString decodes and checks the raw query. ParseTagList splits f= into tags and accepts a tag
 * only when the library's tag table gives it a nonzero width. The s= value is split at each '+'.
 * ServableSymbol and SymbolColumn take no part in the parse, so a parsed request keeps symbols
 * that cannot be served.
 */
#include "server/data/quote_request.h"

#include <cstring>

#include "wire/quote_tags.h"
#include "server/http/query_string.h"

namespace serve {

namespace {

constexpr size_t kMaxTagListLength = 200;

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

size_t TagWidth(const std::string& tag) { return tnv::QuoteTagWidth(tag.c_str()); }

bool ServableSymbol(const std::string& symbol) {
  // Empty or longer than the library's symbol holder minus its terminator: a 20-character symbol
  // fails, a 19-character one passes.
  if (symbol.empty() || symbol.size() > kMaxRequestSymbolLength) return false;
  for (char c : symbol) {
    if (c == ',' || c == '"' || c == ' ') return false;
  }
  return true;
}

std::string SymbolColumn(const std::string& symbol) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string column;
  for (char c : symbol) {
    const unsigned char byte = static_cast<unsigned char>(c);
    // Each escaped byte becomes '%' and two upper-case hex digits, so ',' gives "%2C" and '"'
    // gives "%22". '%' is escaped too, so an escape in the column never stands for the character
    // it encodes. Bytes from 0x80 up pass unchanged.
    if (c == ',' || c == '"' || c == ' ' || c == '%' || byte < 0x20) {
      column += '%';
      column += kHex[byte >> 4];
      column += kHex[byte & 15];
    } else {
      column += c;
    }
  }
  return column;
}

bool ParseTagList(const std::string& list, std::vector<std::string>* tags, std::string* error) {
  tags->clear();
  if (list.empty()) {
    *error = "empty tag list f=";
    return false;
  }
  if (list.size() > kMaxTagListLength) {
    *error = "tag list f= longer than " + std::to_string(kMaxTagListLength) + " characters";
    return false;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    if (!IsLower(list[i])) {
      *error = std::string("unexpected character '") + list[i] + "' at position " +
               std::to_string(i) + " of the tag list";
      return false;
    }
    std::string tag(1, list[i]);
    // A digit joins only the letter before it: "a0a5" gives "a0" and "a5", and "s1l1" yields "s1",
    // which the width check refuses. A digit with no letter before it, as at the start of "9s",
    // fails the letter check above.
    if (i + 1 < list.size() && IsDigit(list[i + 1])) tag += list[++i];
    if (TagWidth(tag) == 0) {
      *error = "unknown tag \"" + tag + "\" in the tag list";
      return false;
    }
    tags->push_back(tag);
  }
  return true;
}

bool ParseQuoteQuery(const std::string& query, QuoteRequest* request, std::string* error) {
  QueryString q;
  if (!q.Parse(query, error)) return false;
  std::string list, symbols;
  // The tag list is checked before s= is required, so a bad tag list is reported ahead of a
  // missing symbol list.
  if (!q.Require("f", &list, error) || !ParseTagList(list, &request->tags, error)) return false;
  if (!q.Require("s", &symbols, error)) return false;
  request->symbols.clear();
  size_t start = 0;
  // "<=" lets a trailing '+' yield one more, empty, piece that fails; after the last symbol, start
  // becomes size + 1 and the loop ends.
  while (start <= symbols.size()) {
    size_t end = symbols.find('+', start);
    if (end == std::string::npos) end = symbols.size();
    std::string symbol = symbols.substr(start, end - start);
    if (symbol.empty()) {
      *error = "empty symbol in s= (symbols are separated by single \"+\")";
      return false;
    }
    request->symbols.push_back(symbol);
    // The count is checked after the push, so exactly 200 symbols pass and the 201st fails.
    if (request->symbols.size() > kMaxQuoteSymbols) {
      *error = "more than " + std::to_string(kMaxQuoteSymbols) + " symbols in one request";
      return false;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace serve
