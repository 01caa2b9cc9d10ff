// A request to the quote service: "GET /q?f=TAGS&s=SYM+SYM...". The tag list names the
// columns of the reply; a tag is a lower-case letter, or a letter and a digit.
#ifndef TNV_SERVER_DATA_QUOTE_REQUEST_H_
#define TNV_SERVER_DATA_QUOTE_REQUEST_H_

#include <string>
#include <vector>

#include "wire/quote_tags.h"

namespace serve {

struct QuoteRequest {
  std::vector<std::string> tags;     // in the order of the tag list
  std::vector<std::string> symbols;  // in the order of the request, repeats kept
};

// The widest answer of one request.
constexpr size_t kMaxQuoteSymbols = 200;
constexpr size_t kMaxRequestSymbolLength = tnv::kTagHolderSize - 1;  // the library's symbol holder

// Splits a tag list into tags; false, with a reason, for a character that is not a lower-case
// letter or a digit after one, or a tag that the service does not answer.
bool ParseTagList(const std::string& list, std::vector<std::string>* tags, std::string* error);

// The width of the library's field that a tag fills (the symbol holder for "s"), or 0 for a
// tag that the service does not answer: the tags are those of the library's tag table.
size_t TagWidth(const std::string& tag);

// Whether a requested symbol can be a security's symbol: 1 to 19 characters, no comma, quote or
// blank. A request keeps the symbols that cannot; each gets a line of "N/A", so that one odd
// symbol never spoils the answer for the others of its batch.
bool ServableSymbol(const std::string& symbol);

// The symbol as the reply's symbol column carries it: the comma, the quote, the blank, "%" and
// control characters %-escaped, so that the line stays one line of columns and never names
// another symbol (a reader that drops quotes would read "NVDA" for "\"NVDA\"").
std::string SymbolColumn(const std::string& symbol);

// Parses the query of a quote request (the text after "?"). A malformed query (no tag list,
// an empty symbol, too many symbols) is refused as a whole.
bool ParseQuoteQuery(const std::string& query, QuoteRequest* request, std::string* error);

}  // namespace serve

#endif  // TNV_SERVER_DATA_QUOTE_REQUEST_H_
