// The tag table of the quote service: each tag of a request's tag list names one column of the
// reply, and the reply parser writes that column into the record field of its row. The symbol
// column "s" and the day's range ("m0", "m2") go into holders of kTagHolderSize bytes instead;
// the parser splits the range into DayLow and DayHigh. The companion quote server answers the
// same tags, each at most as wide as its field.
#ifndef TNV_WIRE_QUOTE_TAGS_H_
#define TNV_WIRE_QUOTE_TAGS_H_

#include <cstdint>
#include <cstring>

#include "wire/quote_record.h"

namespace tnv {

constexpr int32_t kTagHolderSize = 20;      // the symbol and range holders
constexpr uint16_t kRangeHolder = 0xFFFF;   // a row that fills the range holder, not a field
constexpr const char kSymbolTag[] = "s";

struct QuoteTag {
  const char* tag;
  FieldRef field;
};

#define TNV_ROW(tag, name) \
  QuoteTag { tag, TNV_FIELD(name) }
#define TNV_RANGE_ROW(tag) \
  QuoteTag { tag, FieldRef{kRangeHolder, kTagHolderSize} }

// In the order of application: where two tags fill one field, the later one replaces the
// earlier one's value when its column is not empty. The range split follows "m2".
inline constexpr QuoteTag kQuoteTags[] = {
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

constexpr int32_t kQuoteTagCount =
    static_cast<int32_t>(sizeof(kQuoteTags) / sizeof(kQuoteTags[0]));
static_assert(kQuoteTagCount == 54, "54 tag rows besides the symbol, the range rows among them");

// The width of what tag fills (a field, or a holder for the symbol and the range), or 0 for a
// tag that is not in the table.
inline uint32_t QuoteTagWidth(const char* tag) {
  if (strcmp(tag, kSymbolTag) == 0) return kTagHolderSize;
  for (const QuoteTag& row : kQuoteTags) {
    if (strcmp(tag, row.tag) == 0) return row.field.width;
  }
  return 0;
}

}  // namespace tnv

#endif  // TNV_WIRE_QUOTE_TAGS_H_
