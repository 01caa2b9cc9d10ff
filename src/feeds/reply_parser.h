// The parser of the internet quote service's CSV reply: one line per symbol, one column per
// tag of the request URL's tag list. Each line's symbol column selects a record of the table,
// and every column of the tag table goes into its field; the day's range is split into the
// low and the high part.
//
// Lines end at a CR, after which any run of CR and LF is skipped; within a line the columns
// follow the rules of support/csv_columns.h. The symbol and range holders start empty on every
// line: a line without a symbol writes nothing, and a line without a range sets DayLow to the
// empty text. A range part of 10 or more characters is cut to its first 9.
#ifndef TNV_FEEDS_REPLY_PARSER_H_
#define TNV_FEEDS_REPLY_PARSER_H_

#include <cstdint>

namespace tnv {

class CSymbolTable;

constexpr int32_t kTagListSize = 128;  // up to 127 characters and a NUL

// The tag list of a request URL: the text after its first "&f=" (or, when it has none, its
// first "?f="), up to the next "&" or the end of the URL, at most 127 characters. The empty
// text when the URL holds neither.
void TagListOfUrl(const char* url, char* tag_list);

// Writes the values of reply (NUL-terminated) into the records of table, by the tag list of
// request_url.
void ParseQuoteReply(CSymbolTable& table, const char* request_url, const char* reply);

// The start of the line after the one that starts at line: past the first CR at or after it
// and any CR and LF that follow; the end of the text when there is no CR.
const char* NextReplyLine(const char* line);

}  // namespace tnv

#endif  // TNV_FEEDS_REPLY_PARSER_H_
