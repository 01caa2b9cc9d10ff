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

namespace {

// The columns of every tag of the tag table (and of the symbol) in a tag list, found in one
// pass over the list: the first column of each letter, and of each letter followed by each
// digit; -1 where the list holds none. Gives what TagColumn gives for each tag.
class CTagColumns {
 public:
  explicit CTagColumns(const char* tag_list) {
    for (int32_t& column : first_letter_) column = -1;
    for (auto& row : first_pair_) {
      for (int32_t& column : row) column = -1;
    }
    int32_t count = -1;
    for (const char* p = tag_list; *p != '\0'; ++p) {
      if (*p < 'a' || *p > 'z') continue;
      ++count;
      const int32_t letter = *p - 'a';
      if (first_letter_[letter] < 0) first_letter_[letter] = count;
      if (p[1] >= '0' && p[1] <= '9' && first_pair_[letter][p[1] - '0'] < 0) {
        first_pair_[letter][p[1] - '0'] = count;
      }
    }
  }

  // The column of tag in the list; a tag of another form than a letter and at most one digit
  // is looked up in the list itself (tag_list, the list given to the constructor).
  int32_t Of(const char* tag, const char* tag_list) const {
    const char first = tag[0];
    if (first < 'a' || first > 'z') return TagColumn(tag_list, tag);
    if (tag[1] == '\0') return first_letter_[first - 'a'];
    if (tag[1] >= '0' && tag[1] <= '9' && tag[2] == '\0') {
      return first_pair_[first - 'a'][tag[1] - '0'];
    }
    return TagColumn(tag_list, tag);
  }

 private:
  int32_t first_letter_[26];
  int32_t first_pair_[26][10];
};

}  // namespace

void ParseQuoteReply(CSymbolTable& table, const char* request_url, const char* reply) {
  char tag_list[kTagListSize];
  TagListOfUrl(request_url, tag_list);
  const CTagColumns tag_columns(tag_list);
  const int32_t symbol_column = tag_columns.Of(kSymbolTag, tag_list);
  // A list without "s" matches no line: every symbol holder stays empty.
  if (symbol_column < 0) return;
  // The rows whose tag the list holds, in the table's order (a later row replaces an earlier
  // one's value), and the last column any of them reads.
  struct Row {
    int32_t column;
    uint16_t offset;
    uint16_t width;
  };
  Row rows[kQuoteTagCount];
  int32_t row_count = 0;
  int32_t last_column = symbol_column;
  for (int32_t i = 0; i < kQuoteTagCount; ++i) {
    const int32_t column = tag_columns.Of(kQuoteTags[i].tag, tag_list);
    if (column < 0) continue;  // writes nothing
    rows[row_count++] = Row{column, kQuoteTags[i].field.offset, kQuoteTags[i].field.width};
    if (column > last_column) last_column = column;
  }

  const char* const end = reply + strlen(reply);
  CColumnSpans spans;
  for (const char* line = reply; line != end; line = NextLine(line, end)) {
    spans.Reset(line, end);
    // One scan of the line up to the last column read, ahead of the copies.
    spans.Reach(last_column);
    char symbol[kTagHolderSize] = {};
    spans.Copy(symbol, kTagHolderSize, symbol_column);
    const int32_t slot = table.FindSymbol(symbol);
    if (slot < 0) continue;
    char* record = reinterpret_cast<char*>(&table.Record(slot));
    char range[kTagHolderSize] = {};
    for (int32_t i = 0; i < row_count; ++i) {
      const Row& row = rows[i];
      if (row.offset == kRangeHolder) {
        spans.Copy(range, kTagHolderSize, row.column);
      } else {
        spans.Copy(record + row.offset, row.width, row.column);
      }
    }
    SplitRange(table.Record(slot), range);
  }
}

}  // namespace tnv
