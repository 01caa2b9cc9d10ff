#include "feeds/reply_parser.h"

#include <cstddef>
#include <cstring>

#include "feeds/column_spans.h"
#include "wire/quote_tags.h"
#include "support/csv_columns.h"
#include "wire/quote_record.h"
#include "store/symbol_table.h"

namespace tnv {

namespace {

constexpr int32_t kRangeFieldWidth = sizeof(QuoteRecord::DayLow);  // DayHigh is as wide
static_assert(sizeof(QuoteRecord::DayHigh) == kRangeFieldWidth, "range fields alike");

// Copies at most 9 characters of part into a 10-byte field and a NUL.
void PutRangePart(char* field, const char* part) {
  int32_t n = 0;
  while (part[n] != '\0' && n < kRangeFieldWidth - 1) {
    field[n] = part[n];
    ++n;
  }
  field[n] = '\0';
}

// DayLow gets the range text up to its first "-", DayHigh the text after it; without a "-"
// DayLow gets the whole text and DayHigh is left alone.
void SplitRange(QuoteRecord& record, const char* range) {
  const char* dash = strchr(range, '-');
  // DayLow receives the range text and is then cut at the "-", so the bytes behind its
  // terminator hold the start of the high part, as a copy-then-cut leaves them.
  PutRangePart(record.DayLow, range);
  if (dash == nullptr) return;
  const ptrdiff_t cut = dash - range;
  if (cut < kRangeFieldWidth - 1) record.DayLow[cut] = '\0';
  PutRangePart(record.DayHigh, dash + 1);
}

// NextReplyLine of line, in a text that ends (its NUL) at end.
const char* NextLine(const char* line, const char* end) {
  const void* cr = memchr(line, '\r', static_cast<size_t>(end - line));
  if (cr == nullptr) return end;
  const char* p = static_cast<const char*>(cr);
  while (*p == '\r' || *p == '\n') ++p;
  return p;
}

}  // namespace

void TagListOfUrl(const char* url, char* tag_list) {
  tag_list[0] = '\0';
  // The built-in URL carries the tag list as its first query parameter ("?f="), so that
  // form is taken when the URL has no "&f=".
  const char* found = strstr(url, "&f=");
  if (found == nullptr) found = strstr(url, "?f=");
  if (found == nullptr) return;
  const char* p = found + 3;
  int32_t n = 0;
  while (p[n] != '\0' && p[n] != '&' && n < kTagListSize - 1) {
    tag_list[n] = p[n];
    ++n;
  }
  tag_list[n] = '\0';
}

const char* NextReplyLine(const char* line) {
  const char* p = line;
  while (*p != '\0' && *p != '\r') ++p;
  while (*p == '\r' || *p == '\n') ++p;
  return p;
}

void ParseQuoteReply(CSymbolTable& table, const char* request_url, const char* reply) {
  char tag_list[kTagListSize];
  TagListOfUrl(request_url, tag_list);
  const int32_t symbol_column = TagColumn(tag_list, kSymbolTag);
  // A list without "s" matches no line: every symbol holder stays empty.
  if (symbol_column < 0) return;
  int32_t columns[kQuoteTagCount];
  for (int32_t i = 0; i < kQuoteTagCount; ++i) {
    columns[i] = TagColumn(tag_list, kQuoteTags[i].tag);
  }

  const char* const end = reply + strlen(reply);
  CColumnSpans spans;
  for (const char* line = reply; line != end; line = NextLine(line, end)) {
    spans.Reset(line, end);
    char symbol[kTagHolderSize] = {};
    spans.Copy(symbol, kTagHolderSize, symbol_column);
    const int32_t slot = table.FindSymbol(symbol);
    if (slot < 0) continue;
    char* record = reinterpret_cast<char*>(&table.Record(slot));
    char range[kTagHolderSize] = {};
    for (int32_t i = 0; i < kQuoteTagCount; ++i) {
      const FieldRef field = kQuoteTags[i].field;
      if (field.offset == kRangeHolder) {
        spans.Copy(range, kTagHolderSize, columns[i]);
      } else {
        spans.Copy(record + field.offset, field.width, columns[i]);
      }
    }
    SplitRange(table.Record(slot), range);
  }
}

}  // namespace tnv
