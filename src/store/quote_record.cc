#include "store/quote_record.h"

namespace tnv {

namespace {

// Function numbers 2 to 42, in order.
const FieldRef kFunctionFields[] = {
    TNV_FIELD(LastPrice),           // 2
    TNV_FIELD(Change),              // 3
    TNV_FIELD(DayHigh),             // 4
    TNV_FIELD(DayLow),              // 5
    TNV_FIELD(Open),                // 6
    TNV_FIELD(Volume),              // 7
    TNV_FIELD(TradeTime),           // 8
    TNV_FIELD(TradeDate),           // 9
    TNV_FIELD(Ask),                 // 10
    TNV_FIELD(AvgDailyVolume),      // 11
    TNV_FIELD(Bid),                 // 12
    TNV_FIELD(MarketCap),           // 13
    TNV_FIELD(EarningsPerShare),    // 14
    TNV_FIELD(Name),                // 15
    TNV_FIELD(PriceEarnings),       // 16
    TNV_FIELD(PrevClose),           // 17
    TNV_FIELD(YearHigh),            // 18
    TNV_FIELD(YearLow),             // 19
    TNV_FIELD(ExtraO1),             // 20
    TNV_FIELD(ExtraS3),             // 21
    TNV_FIELD(Currency),            // 22
    TNV_FIELD(DividendPerShare),    // 23
    TNV_FIELD(DividendPayDate),     // 24
    TNV_FIELD(DividendYield),       // 25
    TNV_FIELD(ExDividendDate),      // 26
    TNV_FIELD(LocalH),              // 27
    TNV_FIELD(BidSize),             // 28
    TNV_FIELD(AskSize),             // 29
    TNV_FIELD(LocalN),              // 30
    TNV_FIELD(LocalO),              // 31
    TNV_FIELD(LocalP),              // 32
    TNV_FIELD(Ebitda),              // 33
    TNV_FIELD(LastTradeSize),       // 34
    TNV_FIELD(PriceSales),          // 35
    TNV_FIELD(PriceBook),           // 36
    TNV_FIELD(PegRatio),            // 37
    TNV_FIELD(PriceEpsCurrentYear), // 38
    TNV_FIELD(PriceEpsNextYear),    // 39
    TNV_FIELD(TickerTrend),         // 40
    TNV_FIELD(TargetPrice1y),       // 41
    TNV_FIELD(Exchange),            // 42
};

constexpr int32_t kFirstFieldFunction = 2;
constexpr int32_t kLastFieldFunction = 42;
static_assert(sizeof(kFunctionFields) / sizeof(kFunctionFields[0]) ==
                  kLastFieldFunction - kFirstFieldFunction + 1,
              "one field per function number");

}  // namespace

bool FieldForFunction(int32_t number, FieldRef* field) {
  if (number < kFirstFieldFunction || number > kLastFieldFunction) return false;
  *field = kFunctionFields[number - kFirstFieldFunction];
  return true;
}

}  // namespace tnv
