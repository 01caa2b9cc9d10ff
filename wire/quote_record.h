// One ticker symbol and everything known about it: 560 bytes of fixed-width text fields.
//
// The quote cache file is a byte image of the table of these records, so the layout below is
// also a file format: offsets and widths never change. Every field but Reserved holds a text
// of at most width - 1 characters and a NUL, stored exactly as received.
#ifndef TNV_WIRE_QUOTE_RECORD_H_
#define TNV_WIRE_QUOTE_RECORD_H_

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace tnv {

struct QuoteRecord {
  char Symbol[12];
  char LastPrice[10];
  char Change[10];
  char Reserved[10];
  char TradeDate[12];
  char TradeTime[10];
  char Volume[10];
  char Open[12];
  char Name[20];
  char Ask[10];
  char Bid[10];
  char AvgDailyVolume[12];
  char DayHigh[10];
  char DayLow[10];
  char PrevClose[10];
  char YearHigh[10];
  char YearLow[10];
  char MarketCap[12];
  char EarningsPerShare[10];
  char EpsEstCurrentYear[10];
  char EpsEstNextYear[10];
  char EpsEstNextQuarter[10];
  char FloatShares[10];
  char OrderBook[10];
  char PriceEarnings[10];
  char ExtraO1[10];
  char ExtraS3[10];
  char Currency[6];
  char DividendPerShare[10];
  char DividendPayDate[12];
  char DividendYield[10];
  char ExDividendDate[10];
  char LocalH[2];
  char BidSize[10];
  char AskSize[10];
  char LocalN[10];
  char LocalO[10];
  char LocalP[10];
  char Ebitda[10];
  char LastTradeSize[10];
  char PriceSales[10];
  char PriceBook[10];
  char PegRatio[10];
  char PriceEpsCurrentYear[10];
  char PriceEpsNextYear[10];
  char TickerTrend[20];
  char TargetPrice1y[10];
  char Exchange[10];
  char MovingAvg50[10];
  char MovingAvg200[10];
  char ChangeFromMa200[10];
  char ChangeFromMa50[10];
  char PctChangeFromMa200[10];
  char PctChangeFromMa50[10];
};

// The record is a byte image on every target, 32-bit or 64-bit: character arrays only, so it
// has no padding and no alignment of its own, and records follow one another without gaps.
static_assert(sizeof(QuoteRecord) == 560, "a quote record is 560 bytes");
static_assert(alignof(QuoteRecord) == 1, "records are packed in the block and the file");
static_assert(std::is_standard_layout<QuoteRecord>::value &&
                  std::is_trivially_copyable<QuoteRecord>::value,
              "a record is copied and stored as bytes");
static_assert(offsetof(QuoteRecord, LastPrice) == 12, "record layout");
static_assert(offsetof(QuoteRecord, TradeDate) == 42, "record layout");
static_assert(offsetof(QuoteRecord, Name) == 86, "record layout");
static_assert(offsetof(QuoteRecord, Currency) == 290, "record layout");
static_assert(offsetof(QuoteRecord, LocalH) == 338, "record layout");
static_assert(offsetof(QuoteRecord, TickerTrend) == 460, "record layout");
static_assert(offsetof(QuoteRecord, PctChangeFromMa50) == 550, "record layout");
static_assert(offsetof(QuoteRecord, PctChangeFromMa50) + sizeof(QuoteRecord::PctChangeFromMa50) ==
                  sizeof(QuoteRecord),
              "the last field ends the record");

// A field of the record: where it starts and how wide it is.
struct FieldRef {
  uint16_t offset;
  uint16_t width;
};

#define TNV_FIELD(name)                                                  \
  ::tnv::FieldRef {                                                      \
    static_cast<uint16_t>(offsetof(::tnv::QuoteRecord, name)),           \
        static_cast<uint16_t>(sizeof(::tnv::QuoteRecord::name))          \
  }

// The field that function number `number` (2 to 42) reads; false for any other number.
bool FieldForFunction(int32_t number, FieldRef* field);

}  // namespace tnv

#endif  // TNV_WIRE_QUOTE_RECORD_H_
