#include "serve/quote_request.h"

#include <cstring>

#include "serve/query_string.h"

namespace serve {

namespace {

constexpr size_t kMaxTagListLength = 200;

// Every tag of the library's reply parser, with the width of the field it fills.
struct TagInfo {
  const char* tag;
  size_t width;
};
constexpr TagInfo kTags[] = {
    {"s", 20},  {"a0", 10}, {"a3", 10}, {"a5", 10}, {"a2", 12}, {"b", 10},  {"b3", 10},
    {"b6", 10}, {"c1", 10}, {"c4", 6},  {"c6", 10}, {"d0", 10}, {"d1", 12}, {"e", 10},
    {"e7", 10}, {"e8", 10}, {"e9", 10}, {"f6", 10}, {"i5", 10}, {"j0", 10}, {"j1", 12},
    {"j3", 12}, {"j4", 10}, {"k", 10},  {"k3", 10}, {"l1", 10}, {"l9", 10}, {"m0", 20},
    {"m2", 20}, {"m3", 10}, {"m4", 10}, {"m5", 10}, {"m6", 10}, {"m7", 10}, {"m8", 10},
    {"n", 20},  {"o0", 12}, {"o1", 10}, {"p", 10},  {"p5", 10}, {"p6", 10}, {"q", 10},
    {"r", 10},  {"r1", 12}, {"r5", 10}, {"r6", 10}, {"r7", 10}, {"s3", 10}, {"t1", 10},
    {"t5", 10}, {"t7", 20}, {"t8", 10}, {"v", 10},  {"x", 10},  {"y", 10},
};

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

size_t TagWidth(const std::string& tag) {
  for (const TagInfo& t : kTags) {
    if (tag == t.tag) return t.width;
  }
  return 0;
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
  if (!q.Require("f", &list, error) || !ParseTagList(list, &request->tags, error)) return false;
  if (!q.Require("s", &symbols, error)) return false;
  request->symbols.clear();
  size_t start = 0;
  while (start <= symbols.size()) {
    size_t end = symbols.find('+', start);
    if (end == std::string::npos) end = symbols.size();
    std::string symbol = symbols.substr(start, end - start);
    if (symbol.empty()) {
      *error = "empty symbol in s= (symbols are separated by single \"+\")";
      return false;
    }
    if (symbol.size() > kMaxRequestSymbolLength) {
      *error = "symbol longer than " + std::to_string(kMaxRequestSymbolLength) + " characters";
      return false;
    }
    for (char c : symbol) {
      if (c == ',' || c == '"' || c == ' ') {
        *error = "symbol with a comma, quote or blank in s=";
        return false;
      }
    }
    request->symbols.push_back(symbol);
    if (request->symbols.size() > kMaxQuoteSymbols) {
      *error = "more than " + std::to_string(kMaxQuoteSymbols) + " symbols in one request";
      return false;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace serve
