/*
 * Renders quote-service replies, one CSV line per requested symbol with columns in the order of
 * the requested tags. Each tag of the library's tag table maps, through the record field it fills,
 * to a FieldSource in kFieldSources. The FieldSource computes the text from the security and says
 * how to quote it, and a static_assert fails the build if a table row has no source. TagValue adds
 * the symbol column, the answer for unknown securities and truncation to the tag's width.
 * QuoteLine joins the values and QuoteReply joins the lines.
 */
#include "server/data/quote_reply.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "wire/quote_tags.h"
#include "wire/quote_record.h"

namespace serve {

namespace {

constexpr char kNotAvailable[] = "N/A";
// Windows are counted in history rows, that is trading days, and the live quote stands in for the
// newest row.
constexpr size_t kYearDays = 252;
constexpr size_t kThreeMonthDays = 63;
constexpr size_t kTrendDays = 6;

std::string Format(const char* format, double value) {
  char text[64];
  snprintf(text, sizeof(text), format, value);
  return text;
}

std::string Count(int64_t value) { return std::to_string(value); }

// The closes of the history with the live price as the last one.
double MovingAverage(const Security& s, size_t days) {
  // The newest history row is skipped: sum starts from live.last and i from 1. With closes 10, 11,
  // 12 (oldest first), live.last 13 and days 50, n=3 and (13+11+10)/3 gives 11.33.
  size_t n = std::min(days, s.history.size());
  double sum = s.live.last;
  for (size_t i = 1; i < n; ++i) sum += s.history[s.history.size() - 1 - i].close;
  return sum / static_cast<double>(n);
}

double YearHigh(const Security& s) {
  double high = s.live.high;
  size_t n = std::min(kYearDays, s.history.size());
  // The live day's high replaces the newest row's, then up to 251 older rows are scanned. YearLow
  // mirrors this with lows.
  for (size_t i = 1; i < n; ++i) high = std::max(high, s.history[s.history.size() - 1 - i].high);
  return high;
}

double YearLow(const Security& s) {
  double low = s.live.low;
  size_t n = std::min(kYearDays, s.history.size());
  for (size_t i = 1; i < n; ++i) low = std::min(low, s.history[s.history.size() - 1 - i].low);
  return low;
}

int64_t AverageVolume(const Security& s) {
  size_t n = std::min(kThreeMonthDays, s.history.size());
  double sum = static_cast<double>(s.live.volume);
  for (size_t i = 1; i < n; ++i) sum += static_cast<double>(s.history[s.history.size() - 1 - i].volume);
  // The mean is truncated toward zero when cast back to whole shares.
  return static_cast<int64_t>(sum / static_cast<double>(n));
}

// "+" for a day that closed up, "-" down, "=" flat, over the last six days.
std::string TickerTrend(const Security& s) {
  std::string marks;
  size_t h = s.history.size();
  // k runs from 6 down to 1 so the marks come out oldest first; the loop ends at 1, before the
  // unsigned counter could wrap.
  for (size_t k = kTrendDays; k >= 1; --k) {
    // day k back from today (k = 1 is today, the live quote)
    if (h < k + 1) continue;
    double close = k == 1 ? s.live.last : s.history[h - k].close;
    double before = s.history[h - k - 1].close;
    marks += close > before ? '+' : close < before ? '-' : '=';
  }
  return marks;
}

// Bid and ask sizes and the spread: fixed for a symbol, so that repeated requests agree.
uint32_t SymbolSeed(const std::string& symbol) {
  uint32_t h = 0;
  // Unsigned arithmetic wraps modulo 2^32, so any symbol length gives a defined value, and the
  // same symbol always gives the same seed.
  for (char c : symbol) h = h * 31u + static_cast<unsigned char>(c);
  return h;
}

// The spread is 0.05 percent of the last price, rounded to cents, and at least 0.01. A last of 250
// gives round(12.5)/100 = 0.13; a last of 5 gives 0, raised to 0.01.
double Spread(const Security& s) { return std::max(0.01, std::round(s.live.last * 0.05) / 100.0); }

std::string Ratio(double numerator, double denominator) {
  // A zero or negative denominator gives "N/A" instead of a division.
  if (denominator <= 0) return kNotAvailable;
  return Price(numerator / denominator);
}

std::string Percent(double change, double base) {
  if (base <= 0) return kNotAvailable;
  // The sign is always shown: a change of 1 on a base of 8 gives "+12.50%".
  return Format("%+.2f%%", change / base * 100.0);
}

double MarketCap(const Security& s) {
  return s.live.last * static_cast<double>(s.company.shares);
}

// A date of the company's calendar, or "N/A" when it has none.
std::string KnownShortDate(int32_t date) { return date == 0 ? kNotAvailable : ShortDate(date); }

// How a column is written: plain, in double quotes, or in double quotes unless it is "N/A".
enum class Quoting { kPlain, kQuoted, kQuotedWhenKnown };

// The server's value for a field of the library's quote record: every tag that fills the field
// (feeds/quote_tags.h) is answered with it.
struct FieldSource {
  tnv::FieldRef field;
  Quoting quoting;
  // Captureless lambdas in kFieldSources convert to this plain function pointer, which keeps the
  // table constexpr.
  std::string (*value)(const Security& s);
};

// The range column has its own holder in the record; like every field, it is found by offset
// alone.
constexpr tnv::FieldRef kRangeField{tnv::kRangeHolder, tnv::kTagHolderSize};

constexpr FieldSource kFieldSources[] = {
    {TNV_FIELD(Ask), Quoting::kPlain,
     [](const Security& s) { return Price(s.live.last + Spread(s)); }},
    {TNV_FIELD(AskSize), Quoting::kPlain,
     [](const Security& s) { return Count(100 * (1 + SymbolSeed(s.company.symbol) % 19)); }},
    {TNV_FIELD(AvgDailyVolume), Quoting::kPlain,
     [](const Security& s) { return Count(AverageVolume(s)); }},
    {TNV_FIELD(Bid), Quoting::kPlain,
     [](const Security& s) { return Price(std::max(0.0, s.live.last - Spread(s))); }},
    {TNV_FIELD(BidSize), Quoting::kPlain,
     [](const Security& s) { return Count(100 * (1 + (SymbolSeed(s.company.symbol) / 19) % 23)); }},
    {TNV_FIELD(Change), Quoting::kPlain,
     [](const Security& s) { return Signed(s.live.last - s.live.prev_close); }},
    {TNV_FIELD(Currency), Quoting::kQuoted, [](const Security& s) { return s.company.currency; }},
    {TNV_FIELD(DividendPerShare), Quoting::kPlain,
     [](const Security& s) { return Price(s.company.dividend); }},
    {TNV_FIELD(TradeDate), Quoting::kQuoted, [](const Security& s) { return UsDate(s.live.date); }},
    {TNV_FIELD(EarningsPerShare), Quoting::kPlain,
     [](const Security& s) { return Price(s.company.eps); }},
    {TNV_FIELD(EpsEstCurrentYear), Quoting::kPlain,
     [](const Security& s) { return Price(s.company.eps_current_year); }},
    {TNV_FIELD(EpsEstNextYear), Quoting::kPlain,
     [](const Security& s) { return Price(s.company.eps_next_year); }},
    {TNV_FIELD(EpsEstNextQuarter), Quoting::kPlain,
     [](const Security& s) { return Price(s.company.eps_next_quarter); }},
    {TNV_FIELD(FloatShares), Quoting::kPlain,
     [](const Security& s) { return Abbreviated(static_cast<double>(s.company.float_shares)); }},
    {TNV_FIELD(OrderBook), Quoting::kPlain,  // no order book
     [](const Security&) { return std::string(kNotAvailable); }},
    {TNV_FIELD(YearLow), Quoting::kPlain, [](const Security& s) { return Price(YearLow(s)); }},
    {TNV_FIELD(MarketCap), Quoting::kPlain,
     [](const Security& s) { return Abbreviated(MarketCap(s)); }},
    {TNV_FIELD(Ebitda), Quoting::kPlain,
     [](const Security& s) { return Abbreviated(static_cast<double>(s.company.ebitda)); }},
    {TNV_FIELD(YearHigh), Quoting::kPlain, [](const Security& s) { return Price(YearHigh(s)); }},
    {TNV_FIELD(LastTradeSize), Quoting::kPlain,
     [](const Security& s) { return Count(s.live.last_trade_size); }},
    {TNV_FIELD(LastPrice), Quoting::kPlain, [](const Security& s) { return Price(s.live.last); }},
    {kRangeField, Quoting::kQuoted,
     [](const Security& s) { return Price(s.live.low) + " - " + Price(s.live.high); }},
    {TNV_FIELD(MovingAvg50), Quoting::kPlain,
     [](const Security& s) { return Price(MovingAverage(s, 50)); }},
    {TNV_FIELD(MovingAvg200), Quoting::kPlain,
     [](const Security& s) { return Price(MovingAverage(s, 200)); }},
    {TNV_FIELD(ChangeFromMa200), Quoting::kPlain,
     [](const Security& s) { return Signed(s.live.last - MovingAverage(s, 200)); }},
    {TNV_FIELD(PctChangeFromMa200), Quoting::kPlain,
     [](const Security& s) {
       double ma = MovingAverage(s, 200);
       // Percent gives "N/A" when the average is zero or less.
       return Percent(s.live.last - ma, ma);
     }},
    {TNV_FIELD(ChangeFromMa50), Quoting::kPlain,
     [](const Security& s) { return Signed(s.live.last - MovingAverage(s, 50)); }},
    {TNV_FIELD(PctChangeFromMa50), Quoting::kPlain,
     [](const Security& s) {
       double ma = MovingAverage(s, 50);
       return Percent(s.live.last - ma, ma);
     }},
    {TNV_FIELD(Name), Quoting::kQuoted, [](const Security& s) { return s.company.name; }},
    {TNV_FIELD(Open), Quoting::kPlain, [](const Security& s) { return Price(s.live.open); }},
    {TNV_FIELD(ExtraO1), Quoting::kPlain,  // the previous day's open
     [](const Security& s) { return Price(s.live.prev_open); }},
    {TNV_FIELD(PrevClose), Quoting::kPlain,
     [](const Security& s) { return Price(s.live.prev_close); }},
    {TNV_FIELD(PriceSales), Quoting::kPlain,
     [](const Security& s) { return Ratio(MarketCap(s), static_cast<double>(s.company.sales)); }},
    {TNV_FIELD(PriceBook), Quoting::kPlain,
     [](const Security& s) { return Ratio(s.live.last, s.company.book_value); }},
    {TNV_FIELD(ExDividendDate), Quoting::kQuotedWhenKnown,
     [](const Security& s) { return KnownShortDate(s.company.ex_dividend_date); }},
    {TNV_FIELD(PriceEarnings), Quoting::kPlain,
     [](const Security& s) { return Ratio(s.live.last, s.company.eps); }},
    {TNV_FIELD(DividendPayDate), Quoting::kQuotedWhenKnown,
     [](const Security& s) { return KnownShortDate(s.company.dividend_pay_date); }},
    {TNV_FIELD(PegRatio), Quoting::kPlain,
     [](const Security& s) { return Price(s.company.peg_ratio); }},
    {TNV_FIELD(PriceEpsCurrentYear), Quoting::kPlain,
     [](const Security& s) { return Ratio(s.live.last, s.company.eps_current_year); }},
    {TNV_FIELD(PriceEpsNextYear), Quoting::kPlain,
     [](const Security& s) { return Ratio(s.live.last, s.company.eps_next_year); }},
    {TNV_FIELD(ExtraS3), Quoting::kPlain,  // shares outstanding
     [](const Security& s) { return Abbreviated(static_cast<double>(s.company.shares)); }},
    {TNV_FIELD(TradeTime), Quoting::kQuoted,
     [](const Security& s) { return TradeTime(s.live.minutes); }},
    {TNV_FIELD(TickerTrend), Quoting::kQuoted, [](const Security& s) { return TickerTrend(s); }},
    {TNV_FIELD(TargetPrice1y), Quoting::kPlain,
     [](const Security& s) { return Price(s.company.target_price); }},
    {TNV_FIELD(Volume), Quoting::kPlain, [](const Security& s) { return Count(s.live.volume); }},
    {TNV_FIELD(Exchange), Quoting::kQuoted, [](const Security& s) { return s.company.exchange; }},
    {TNV_FIELD(DividendYield), Quoting::kPlain,
     [](const Security& s) {
       // Without a dividend the yield is "N/A" rather than 0.00.
       if (s.company.dividend <= 0) return std::string(kNotAvailable);
       // A dividend of 2 on a last of 50 gives 4.00, a percent written without sign or percent
       // mark.
       return Price(s.company.dividend / s.live.last * 100.0);
     }},
};

// constexpr so that AnswersEveryTag can run at compile time. Fields match on offset only; the size
// is not compared.
constexpr const FieldSource* SourceOf(tnv::FieldRef field) {
  for (const FieldSource& source : kFieldSources) {
    if (source.field.offset == field.offset) return &source;
  }
  return nullptr;
}

constexpr bool AnswersEveryTag() {
  for (const tnv::QuoteTag& row : tnv::kQuoteTags) {
    if (SourceOf(row.field) == nullptr) return false;
  }
  return true;
}
// Because of this check, SourceOf never returns null for a row of kQuoteTags, and KnownValue
// relies on that.
static_assert(AnswersEveryTag(), "a value for every field of the library's tag table");

// The value of a tag of the library's tag table for a known security.
std::string KnownValue(const Security& s, const std::string& tag, bool* quoted) {
  *quoted = false;
  for (const tnv::QuoteTag& row : tnv::kQuoteTags) {
    // The first row with the requested tag wins. A tag missing from the table falls through to an
    // unquoted "N/A".
    if (tag != row.tag) continue;
    const FieldSource* source = SourceOf(row.field);
    // kQuotedWhenKnown leaves "N/A" bare but quotes a real date.
    std::string value = source->value(s);
    *quoted = source->quoting == Quoting::kQuoted ||
              (source->quoting == Quoting::kQuotedWhenKnown && value != kNotAvailable);
    return value;
  }
  return kNotAvailable;
}

}  // namespace

std::string Price(double value) { return Format("%.2f", value); }
std::string Signed(double value) {
  std::string text = Format("%+.2f", value);
  // Values that round to zero from below, such as -0.004, print as "-0.00"; they become "+0.00" so
  // that no change has one spelling.
  return text == "-0.00" ? "+0.00" : text;
}

std::string Abbreviated(double value) {
  // Tiers at thousands, millions, billions and trillions: 1234567 gives "1.23M", 1500 gives "1.5K"
  // and 999 gives "999". Negative values reach the last case unscaled.
  if (value >= 1e12) return Format("%.2fT", value / 1e12);
  if (value >= 1e9) return Format("%.2fB", value / 1e9);
  if (value >= 1e6) return Format("%.2fM", value / 1e6);
  if (value >= 1e3) return Format("%.1fK", value / 1e3);
  return Format("%.0f", value);
}

std::string TagValue(const Security* security, const std::string& requested_symbol,
                     const std::string& tag, bool* quoted) {
  std::string value;
  // The symbol column is always quoted and echoes the symbol as requested, even when the security
  // is unknown.
  if (tag == "s") {
    *quoted = true;
    value = SymbolColumn(requested_symbol);
  } else if (security == nullptr) {
    *quoted = false;
    value = kNotAvailable;
  } else {
    value = KnownValue(*security, tag, quoted);
  }
  size_t width = TagWidth(tag);
  // Truncation keeps width-1 characters, happens before any quotes are added, and is skipped when
  // TagWidth gives 0. For width 5, "12345.67" becomes "1234".
  if (width > 0 && value.size() > width - 1) value.resize(width - 1);
  return value;
}

std::string QuoteLine(const Security* security, const std::string& requested_symbol,
                      const std::vector<std::string>& tags) {
  std::string line;
  for (size_t i = 0; i < tags.size(); ++i) {
    if (i > 0) line += ',';
    bool quoted = false;
    std::string value = TagValue(security, requested_symbol, tags[i], &quoted);
    // Quotes wrap the value as it is; nothing inside it is escaped.
    line += quoted ? "\"" + value + "\"" : value;
  }
  return line + "\r\n";
}

std::string QuoteReply(const MarketData& data, const QuoteRequest& request) {
  std::string reply;
  for (const std::string& symbol : request.symbols) {
    // One line per requested symbol in request order, duplicates included. A symbol that
    // ServableSymbol rejects is answered as unknown without a lookup.
    reply += QuoteLine(ServableSymbol(symbol) ? data.Find(symbol) : nullptr, symbol, request.tags);
  }
  return reply;
}

}  // namespace serve
