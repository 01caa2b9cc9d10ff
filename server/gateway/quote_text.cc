#include "server/gateway/quote_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "wire/quote_dates.h"

namespace gateway {

using tnv::ShortDate;
using tnv::TradeTime;
using tnv::UsDate;

const char kNotAvailable[] = "N/A";

namespace {

constexpr int kMaxDecimals = 6;

std::string Fit(const std::string& text, size_t max_chars) {
  return text.size() <= max_chars ? text : kNotAvailable;
}

int DefaultDecimals(double value, int decimals) {
  if (decimals >= 0) return decimals > kMaxDecimals ? kMaxDecimals : decimals;
  return std::fabs(value) < 1 ? 4 : 2;
}

// value with decimals places, or fewer when it does not fit max_chars; with_sign writes "+"
// before a value that is not negative. "N/A" for no value, one that is not finite, and one
// whose whole part does not fit: never a number cut short.
std::string Fixed(std::optional<double> value, int decimals, size_t max_chars, bool with_sign) {
  if (!value || !std::isfinite(*value)) return kNotAvailable;
  for (int d = DefaultDecimals(*value, decimals); d >= 0; --d) {
    char text[64];
    int n = snprintf(text, sizeof(text), with_sign ? "%+.*f" : "%.*f", d, *value);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof(text) || static_cast<size_t>(n) > max_chars) {
      continue;
    }
    std::string s(text, static_cast<size_t>(n));
    if (s.find_first_not_of("-+0.") == std::string::npos) {  // no "-0.00"
      if (with_sign) {
        s[0] = '+';
      } else if (s[0] == '-') {
        s.erase(0, 1);
      }
    }
    return s;
  }
  return kNotAvailable;
}

// The part of a hundred that value is above base: "+1.23%".
std::string PercentAbove(std::optional<double> value, std::optional<double> base, size_t max_chars) {
  if (!value || !base || *base <= 0) return kNotAvailable;
  std::string text = Fixed((*value - *base) / *base * 100.0, 2, max_chars > 0 ? max_chars - 1 : 0, true);
  return text == kNotAvailable ? text : text + "%";
}

std::optional<double> Ratio(std::optional<double> numerator, std::optional<double> denominator) {
  if (!numerator || !denominator || *denominator <= 0) return std::nullopt;
  return *numerator / *denominator;
}

// The full name when it fits whole, else the short name when it does, else the full name cut.
std::string NameText(const Quote& q, size_t max_chars) {
  std::string full = PlainText(q.name, q.name.size());
  if (full.size() <= max_chars && !full.empty()) return full;
  std::string brief = PlainText(q.short_name, q.short_name.size());
  if (!brief.empty() && brief.size() <= max_chars) return brief;
  return PlainText(full.empty() ? brief : full, max_chars);
}

}  // namespace

int DecimalsWritten(double value) {
  if (!std::isfinite(value)) return 0;
  for (int d = 0; d < kMaxDecimals; ++d) {
    char text[64];
    snprintf(text, sizeof(text), "%.*f", d, value);
    if (strtod(text, nullptr) == value) return d;
  }
  return kMaxDecimals;
}

int PriceDecimals(const Quote& q) {
  int most = -1;
  for (const std::optional<double>& v :
       {q.price, q.prev_close, q.open, q.day_high, q.day_low, q.year_high, q.year_low}) {
    if (v && DecimalsWritten(*v) > most) most = DecimalsWritten(*v);
  }
  return most;
}

int HistoryDecimals(const History& h) {
  int most = -1;
  for (const DayBar& bar : h.days) {
    for (const std::optional<double>& v : {bar.open, bar.high, bar.low, bar.close, bar.adj_close}) {
      if (v && DecimalsWritten(*v) > most) most = DecimalsWritten(*v);
    }
  }
  return most;
}

std::string FitNumber(std::optional<double> value, int decimals, size_t max_chars) {
  return Fixed(value, decimals, max_chars, false);
}

std::string FitCount(std::optional<double> value, size_t max_chars) {
  if (!value || !std::isfinite(*value) || *value < 0 || *value >= 1e18) return kNotAvailable;
  char text[64];
  snprintf(text, sizeof(text), "%.0f", std::floor(*value));
  if (std::string(text).size() <= max_chars) return text;
  const struct {
    double scale;
    char mark;
  } kScales[] = {{1e12, 'T'}, {1e9, 'B'}, {1e6, 'M'}, {1e3, 'K'}};
  for (const auto& s : kScales) {
    if (*value < s.scale) continue;
    for (int d = 2; d >= 0; --d) {
      snprintf(text, sizeof(text), "%.*f%c", d, *value / s.scale, s.mark);
      if (std::string(text).size() <= max_chars) return text;
    }
    break;
  }
  return kNotAvailable;
}

std::string PlainText(const std::string& text, size_t max_chars) {
  std::string out;
  for (size_t i = 0; i < text.size() && out.size() < max_chars;) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    unsigned code = c;
    size_t length = 1;
    if (c >= 0x80) {
      length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
      bool ok = length > 0 && i + length <= text.size();
      code = length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
      for (size_t k = 1; ok && k < length; ++k) {
        unsigned char t = static_cast<unsigned char>(text[i + k]);
        ok = (t & 0xC0) == 0x80;
        code = (code << 6) | (t & 0x3F);
      }
      if (!ok) {
        code = '?';
        length = 1;
      }
    }
    i += length;
    if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0) || code == '"') continue;
    out += code <= 0xFF ? static_cast<char>(code) : '?';
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string QuoteTagText(const Quote& q, const std::string& tag, size_t max_chars, bool* quoted) {
  *quoted = false;
  int d = q.decimals;
  if (tag == "l1" || tag == "l9") return FitNumber(q.price, d, max_chars);
  if (tag == "p") return FitNumber(q.prev_close, d, max_chars);
  if (tag == "o0") return FitNumber(q.open, d, max_chars);
  if (tag == "k") return FitNumber(q.year_high, d, max_chars);
  if (tag == "j0") return FitNumber(q.year_low, d, max_chars);
  if (tag == "v") return FitCount(q.volume, max_chars);
  if (tag == "a2") return FitCount(q.avg_volume, max_chars);
  if (tag == "a0" || tag == "a3") return FitNumber(q.ask, d, max_chars);
  if (tag == "b" || tag == "b3") return FitNumber(q.bid, d, max_chars);
  if (tag == "a5") return FitCount(q.ask_size, max_chars);
  if (tag == "b6") return FitCount(q.bid_size, max_chars);
  if (tag == "j1" || tag == "j3") return FitCount(q.market_cap, max_chars);
  if (tag == "j4") return FitCount(q.ebitda, max_chars);
  if (tag == "f6") return FitCount(q.float_shares, max_chars);
  if (tag == "s3") return FitCount(q.shares, max_chars);
  // Earnings, dividends and ratios are written with cents, whatever the prices' decimals.
  if (tag == "e") return FitNumber(q.eps, 2, max_chars);
  if (tag == "e7") return FitNumber(q.eps_current_year, 2, max_chars);
  if (tag == "e8") return FitNumber(q.eps_next_year, 2, max_chars);
  if (tag == "e9") return FitNumber(q.eps_next_quarter, 2, max_chars);
  if (tag == "r") return FitNumber(q.pe, 2, max_chars);
  if (tag == "r5") return FitNumber(q.peg, 2, max_chars);
  if (tag == "r6") return FitNumber(Ratio(q.price, q.eps_current_year), 2, max_chars);
  if (tag == "r7") return FitNumber(Ratio(q.price, q.eps_next_year), 2, max_chars);
  if (tag == "p5") return FitNumber(q.price_sales, 2, max_chars);
  if (tag == "p6") return FitNumber(q.price_book, 2, max_chars);
  if (tag == "d0") return FitNumber(q.dividend, 2, max_chars);
  if (tag == "y") return FitNumber(q.dividend_yield, 2, max_chars);
  if (tag == "t8") return FitNumber(q.target_price, d, max_chars);
  if (tag == "m3") return FitNumber(q.average50, d, max_chars);
  if (tag == "m4") return FitNumber(q.average200, d, max_chars);
  if (tag == "m5" || tag == "m7") {
    std::optional<double> average = tag == "m5" ? q.average200 : q.average50;
    if (!q.price || !average) return kNotAvailable;
    return Fixed(*q.price - *average, d, max_chars, true);
  }
  if (tag == "m6") return PercentAbove(q.price, q.average200, max_chars);
  if (tag == "m8") return PercentAbove(q.price, q.average50, max_chars);
  if (tag == "c1" || tag == "c6") {
    if (!q.price || !q.prev_close) return kNotAvailable;
    return Fixed(*q.price - *q.prev_close, d, max_chars, true);
  }
  if (tag == "m0" || tag == "m2") {
    if (!q.day_low || !q.day_high) return kNotAvailable;
    // Each part fills a field of its own in the library, so each is fitted to that field. The
    // library splits the range at its first "-": a negative end cannot be written in it.
    size_t part = max_chars > 3 ? (max_chars - 3) / 2 : 0;
    std::string low = FitNumber(q.day_low, d, part), high = FitNumber(q.day_high, d, part);
    if (low == kNotAvailable || high == kNotAvailable) return kNotAvailable;
    if (low[0] == '-' || high[0] == '-') return kNotAvailable;
    *quoted = true;
    return low + " - " + high;
  }
  std::string text;
  if (tag == "c4") {
    text = PlainText(q.currency, max_chars);
  } else if (tag == "x") {
    text = PlainText(q.exchange, max_chars);
  } else if (tag == "n") {
    text = NameText(q, max_chars);
  } else if (tag == "t7") {
    text = q.trend.size() <= max_chars ? PlainText(q.trend, max_chars) : kNotAvailable;
  } else if (tag == "r1" && q.dividend_pay_date != 0) {
    text = Fit(ShortDate(q.dividend_pay_date), max_chars);
  } else if (tag == "q" && q.ex_dividend_date != 0) {
    text = Fit(ShortDate(q.ex_dividend_date), max_chars);
  } else if (tag == "d1" && q.trade_date != 0) {
    text = Fit(UsDate(q.trade_date), max_chars);
  } else if ((tag == "t1" || tag == "t5") && q.trade_minutes >= 0) {
    text = Fit(TradeTime(q.trade_minutes), max_chars);
  }
  if (text.empty() || text == kNotAvailable) return kNotAvailable;
  *quoted = true;
  return text;
}

}  // namespace gateway
