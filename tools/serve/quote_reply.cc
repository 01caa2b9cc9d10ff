#include "serve/quote_reply.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace serve {

namespace {

constexpr char kNotAvailable[] = "N/A";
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
  size_t n = std::min(days, s.history.size());
  double sum = s.live.last;
  for (size_t i = 1; i < n; ++i) sum += s.history[s.history.size() - 1 - i].close;
  return sum / static_cast<double>(n);
}

double YearHigh(const Security& s) {
  double high = s.live.high;
  size_t n = std::min(kYearDays, s.history.size());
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
  return static_cast<int64_t>(sum / static_cast<double>(n));
}

// "+" for a day that closed up, "-" down, "=" flat, over the last six days.
std::string TickerTrend(const Security& s) {
  std::string marks;
  size_t h = s.history.size();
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
  for (char c : symbol) h = h * 31u + static_cast<unsigned char>(c);
  return h;
}

double Spread(const Security& s) { return std::max(0.01, std::round(s.live.last * 0.05) / 100.0); }

std::string Ratio(double numerator, double denominator) {
  if (denominator <= 0) return kNotAvailable;
  return Price(numerator / denominator);
}

std::string Percent(double change, double base) {
  if (base <= 0) return kNotAvailable;
  return Format("%+.2f%%", change / base * 100.0);
}

std::string KnownValue(const Security& s, const std::string& tag, bool* quoted) {
  const Company& c = s.company;
  const LiveQuote& q = s.live;
  double market_cap = q.last * static_cast<double>(c.shares);
  uint32_t seed = SymbolSeed(c.symbol);
  *quoted = false;
  switch (tag[0]) {
    case 'a':
      if (tag == "a0" || tag == "a3") return Price(q.last + Spread(s));
      if (tag == "a5") return Count(100 * (1 + seed % 19));
      return Count(AverageVolume(s));  // a2
    case 'b':
      if (tag == "b6") return Count(100 * (1 + (seed / 19) % 23));
      return Price(std::max(0.0, q.last - Spread(s)));  // b, b3
    case 'c':
      if (tag == "c4") {
        *quoted = true;
        return c.currency;
      }
      return Signed(q.last - q.prev_close);  // c1, c6
    case 'd':
      if (tag == "d0") return Price(c.dividend);
      *quoted = true;
      return UsDate(q.date);  // d1
    case 'e':
      if (tag == "e7") return Price(c.eps_current_year);
      if (tag == "e8") return Price(c.eps_next_year);
      if (tag == "e9") return Price(c.eps_next_quarter);
      return Price(c.eps);  // e
    case 'f':
      return Abbreviated(static_cast<double>(c.float_shares));  // f6
    case 'i':
      return kNotAvailable;  // i5: no order book
    case 'j':
      if (tag == "j0") return Price(YearLow(s));
      if (tag == "j4") return Abbreviated(static_cast<double>(c.ebitda));
      return Abbreviated(market_cap);  // j1, j3
    case 'k':
      if (tag == "k3") return Count(q.last_trade_size);
      return Price(YearHigh(s));  // k
    case 'l':
      return Price(q.last);  // l1, l9
    case 'm': {
      if (tag == "m0" || tag == "m2") {
        *quoted = true;
        return Price(q.low) + " - " + Price(q.high);
      }
      double ma = MovingAverage(s, tag == "m3" || tag == "m7" || tag == "m8" ? 50 : 200);
      if (tag == "m3" || tag == "m4") return Price(ma);
      if (tag == "m5" || tag == "m7") return Signed(q.last - ma);
      return Percent(q.last - ma, ma);  // m6, m8
    }
    case 'n':
      *quoted = true;
      return c.name;
    case 'o':
      if (tag == "o1") return Price(q.prev_open);
      return Price(q.open);  // o0
    case 'p':
      if (tag == "p5") return Ratio(market_cap, static_cast<double>(c.sales));
      if (tag == "p6") return Ratio(q.last, c.book_value);
      return Price(q.prev_close);  // p
    case 'q':
      if (c.ex_dividend_date == 0) return kNotAvailable;
      *quoted = true;
      return ShortDate(c.ex_dividend_date);
    case 'r':
      if (tag == "r1") {
        if (c.dividend_pay_date == 0) return kNotAvailable;
        *quoted = true;
        return ShortDate(c.dividend_pay_date);
      }
      if (tag == "r5") return Price(c.peg_ratio);
      if (tag == "r6") return Ratio(q.last, c.eps_current_year);
      if (tag == "r7") return Ratio(q.last, c.eps_next_year);
      return Ratio(q.last, c.eps);  // r
    case 's':
      return Abbreviated(static_cast<double>(c.shares));  // s3: shares outstanding
    case 't':
      if (tag == "t7") {
        *quoted = true;
        return TickerTrend(s);
      }
      if (tag == "t8") return Price(c.target_price);
      *quoted = true;
      return TradeTime(q.minutes);  // t1, t5
    case 'v':
      return Count(q.volume);
    case 'x':
      *quoted = true;
      return c.exchange;
    case 'y':
      if (c.dividend <= 0) return kNotAvailable;
      return Price(c.dividend / q.last * 100.0);
  }
  return kNotAvailable;
}

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::string UsDate(int32_t date) {
  return std::to_string(date / 100 % 100) + "/" + std::to_string(date % 100) + "/" +
         std::to_string(date / 10000);
}

std::string ShortDate(int32_t date) {
  return std::string(kMonths[(date / 100 % 100 + 11) % 12]) + " " + std::to_string(date % 100);
}

std::string IsoDate(int32_t date) {
  char text[16];
  snprintf(text, sizeof(text), "%04d-%02d-%02d", date / 10000 % 10000, date / 100 % 100, date % 100);
  return text;
}

std::string TradeTime(int32_t minutes) {
  int hour = minutes / 60 % 24;
  char text[16];
  snprintf(text, sizeof(text), "%d:%02d%s", hour % 12 == 0 ? 12 : hour % 12, minutes % 60,
           hour < 12 ? "am" : "pm");
  return text;
}

std::string Price(double value) { return Format("%.2f", value); }
std::string Signed(double value) {
  std::string text = Format("%+.2f", value);
  return text == "-0.00" ? "+0.00" : text;
}

std::string Abbreviated(double value) {
  if (value >= 1e12) return Format("%.2fT", value / 1e12);
  if (value >= 1e9) return Format("%.2fB", value / 1e9);
  if (value >= 1e6) return Format("%.2fM", value / 1e6);
  if (value >= 1e3) return Format("%.1fK", value / 1e3);
  return Format("%.0f", value);
}

std::string TagValue(const Security* security, const std::string& requested_symbol,
                     const std::string& tag, bool* quoted) {
  std::string value;
  if (tag == "s") {
    *quoted = true;
    value = requested_symbol;
  } else if (security == nullptr) {
    *quoted = false;
    value = kNotAvailable;
  } else {
    value = KnownValue(*security, tag, quoted);
  }
  size_t width = TagWidth(tag);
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
    line += quoted ? "\"" + value + "\"" : value;
  }
  return line + "\r\n";
}

std::string QuoteReply(const MarketData& data, const QuoteRequest& request) {
  std::string reply;
  for (const std::string& symbol : request.symbols) {
    reply += QuoteLine(data.Find(symbol), symbol, request.tags);
  }
  return reply;
}

}  // namespace serve
