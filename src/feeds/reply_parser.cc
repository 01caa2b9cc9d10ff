#include "feeds/reply_parser.h"

#include <cstddef>
#include <cstring>

#include "feeds/column_spans.h"
#include "support/csv_columns.h"
#include "store/quote_record.h"
#include "store/symbol_table.h"

namespace tnv {

namespace {

constexpr int32_t kHolderSize = 20;
constexpr int32_t kRangeFieldWidth = 10;
constexpr uint16_t kRangeHolder = 0xFFFF;  // a row that fills the range holder, not a field

struct TagRow {
  const char* tag;
  FieldRef field;
};

#define TNV_ROW(tag, name) \
  TagRow { tag, TNV_FIELD(name) }
#define TNV_RANGE_ROW(tag) \
  TagRow { tag, FieldRef{kRangeHolder, kHolderSize} }

// In the order of application: where two tags fill one field, the later one replaces the
// earlier one's value when its column is not empty. The range split follows "m2".
const TagRow kTagRows[] = {
    TNV_ROW("a0", Ask),
    TNV_ROW("a3", Ask),
    TNV_ROW("a5", AskSize),
    TNV_ROW("a2", AvgDailyVolume),
    TNV_ROW("b", Bid),
    TNV_ROW("b3", Bid),
    TNV_ROW("b6", BidSize),
    TNV_ROW("c1", Change),
    TNV_ROW("c4", Currency),
    TNV_ROW("c6", Change),
    TNV_ROW("d0", DividendPerShare),
    TNV_ROW("d1", TradeDate),
    TNV_ROW("e", EarningsPerShare),
    TNV_ROW("e7", EpsEstCurrentYear),
    TNV_ROW("e8", EpsEstNextYear),
    TNV_ROW("e9", EpsEstNextQuarter),
    TNV_ROW("f6", FloatShares),
    TNV_ROW("i5", OrderBook),
    TNV_ROW("j0", YearLow),
    TNV_ROW("j1", MarketCap),
    TNV_ROW("j3", MarketCap),
    TNV_ROW("j4", Ebitda),
    TNV_ROW("k", YearHigh),
    TNV_ROW("k3", LastTradeSize),
    TNV_ROW("l1", LastPrice),
    TNV_ROW("l9", LastPrice),
    TNV_RANGE_ROW("m0"),
    TNV_RANGE_ROW("m2"),
    TNV_ROW("m3", MovingAvg50),
    TNV_ROW("m4", MovingAvg200),
    TNV_ROW("m5", ChangeFromMa200),
    TNV_ROW("m6", PctChangeFromMa200),
    TNV_ROW("m7", ChangeFromMa50),
    TNV_ROW("m8", PctChangeFromMa50),
    TNV_ROW("n", Name),
    TNV_ROW("o0", Open),
    TNV_ROW("o1", ExtraO1),
    TNV_ROW("p", PrevClose),
    TNV_ROW("p5", PriceSales),
    TNV_ROW("p6", PriceBook),
    TNV_ROW("q", ExDividendDate),
    TNV_ROW("r", PriceEarnings),
    TNV_ROW("r1", DividendPayDate),
    TNV_ROW("r5", PegRatio),
    TNV_ROW("r6", PriceEpsCurrentYear),
    TNV_ROW("r7", PriceEpsNextYear),
    TNV_ROW("s3", ExtraS3),
    TNV_ROW("t1", TradeTime),
    TNV_ROW("t5", TradeTime),
    TNV_ROW("t7", TickerTrend),
    TNV_ROW("t8", TargetPrice1y),
    TNV_ROW("v", Volume),
    TNV_ROW("x", Exchange),
    TNV_ROW("y", DividendYield),
};

#undef TNV_ROW
#undef TNV_RANGE_ROW

constexpr int32_t kRowCount = static_cast<int32_t>(sizeof(kTagRows) / sizeof(kTagRows[0]));
static_assert(kRowCount == 54, "54 tag rows besides the range split");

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
  const int32_t symbol_column = TagColumn(tag_list, "s");
  // A list without "s" matches no line: every symbol holder stays empty.
  if (symbol_column < 0) return;
  int32_t columns[kRowCount];
  for (int32_t i = 0; i < kRowCount; ++i) columns[i] = TagColumn(tag_list, kTagRows[i].tag);

  CColumnSpans spans;
  for (const char* line = reply; *line != '\0'; line = NextReplyLine(line)) {
    spans.Reset(line);
    char symbol[kHolderSize] = {};
    spans.Copy(symbol, kHolderSize, symbol_column);
    const int32_t slot = table.FindSymbol(symbol);
    if (slot < 0) continue;
    char* record = reinterpret_cast<char*>(&table.Record(slot));
    char range[kHolderSize] = {};
    for (int32_t i = 0; i < kRowCount; ++i) {
      const FieldRef field = kTagRows[i].field;
      if (field.offset == kRangeHolder) {
        spans.Copy(range, kHolderSize, columns[i]);
      } else {
        spans.Copy(record + field.offset, field.width, columns[i]);
      }
    }
    SplitRange(table.Record(slot), range);
  }
}

}  // namespace tnv
