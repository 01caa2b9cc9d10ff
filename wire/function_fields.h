// The fields that function numbers 2 to 42 of the entry point read, with their names (those of
// the QuoteRecord members), in function-number order.
#ifndef TNV_WIRE_FUNCTION_FIELDS_H_
#define TNV_WIRE_FUNCTION_FIELDS_H_

#include <cstdint>

#include "wire/quote_record.h"

namespace tnv {

struct FunctionField {
  int32_t number;
  const char* name;
  FieldRef field;
};

#define TNV_NAMED_FIELD(number, name) \
  FunctionField { number, #name, TNV_FIELD(name) }

inline constexpr FunctionField kFunctionFields[] = {
    TNV_NAMED_FIELD(2, LastPrice),
    TNV_NAMED_FIELD(3, Change),
    TNV_NAMED_FIELD(4, DayHigh),
    TNV_NAMED_FIELD(5, DayLow),
    TNV_NAMED_FIELD(6, Open),
    TNV_NAMED_FIELD(7, Volume),
    TNV_NAMED_FIELD(8, TradeTime),
    TNV_NAMED_FIELD(9, TradeDate),
    TNV_NAMED_FIELD(10, Ask),
    TNV_NAMED_FIELD(11, AvgDailyVolume),
    TNV_NAMED_FIELD(12, Bid),
    TNV_NAMED_FIELD(13, MarketCap),
    TNV_NAMED_FIELD(14, EarningsPerShare),
    TNV_NAMED_FIELD(15, Name),
    TNV_NAMED_FIELD(16, PriceEarnings),
    TNV_NAMED_FIELD(17, PrevClose),
    TNV_NAMED_FIELD(18, YearHigh),
    TNV_NAMED_FIELD(19, YearLow),
    TNV_NAMED_FIELD(20, ExtraO1),
    TNV_NAMED_FIELD(21, ExtraS3),
    TNV_NAMED_FIELD(22, Currency),
    TNV_NAMED_FIELD(23, DividendPerShare),
    TNV_NAMED_FIELD(24, DividendPayDate),
    TNV_NAMED_FIELD(25, DividendYield),
    TNV_NAMED_FIELD(26, ExDividendDate),
    TNV_NAMED_FIELD(27, LocalH),
    TNV_NAMED_FIELD(28, BidSize),
    TNV_NAMED_FIELD(29, AskSize),
    TNV_NAMED_FIELD(30, LocalN),
    TNV_NAMED_FIELD(31, LocalO),
    TNV_NAMED_FIELD(32, LocalP),
    TNV_NAMED_FIELD(33, Ebitda),
    TNV_NAMED_FIELD(34, LastTradeSize),
    TNV_NAMED_FIELD(35, PriceSales),
    TNV_NAMED_FIELD(36, PriceBook),
    TNV_NAMED_FIELD(37, PegRatio),
    TNV_NAMED_FIELD(38, PriceEpsCurrentYear),
    TNV_NAMED_FIELD(39, PriceEpsNextYear),
    TNV_NAMED_FIELD(40, TickerTrend),
    TNV_NAMED_FIELD(41, TargetPrice1y),
    TNV_NAMED_FIELD(42, Exchange),
};

#undef TNV_NAMED_FIELD

constexpr int32_t kFirstFieldFunction = 2;
constexpr int32_t kLastFieldFunction = 42;
static_assert(sizeof(kFunctionFields) / sizeof(kFunctionFields[0]) ==
                  kLastFieldFunction - kFirstFieldFunction + 1,
              "one field per function number");

constexpr bool NumberedInOrder() {
  for (int32_t i = 0; i <= kLastFieldFunction - kFirstFieldFunction; ++i) {
    if (kFunctionFields[i].number != kFirstFieldFunction + i) return false;
  }
  return true;
}
static_assert(NumberedInOrder(), "the fields in function-number order");

}  // namespace tnv

#endif  // TNV_WIRE_FUNCTION_FIELDS_H_
