#include "server/gateway/quote_text.h"

#include <gtest/gtest.h>

namespace gateway {
namespace {

Quote Sample() {
  Quote q;
  q.price = 447.62;
  q.prev_close = 445.01;
  q.open = 442.3;
  q.day_high = 449.1;
  q.day_low = 441.5;
  q.year_high = 468.35;
  q.year_low = 344.79;
  q.volume = 21587300;
  q.currency = "USD";
  q.exchange = "NasdaqGS";
  q.name = "Microsoft Corporation";
  q.trade_date = 20251211;
  q.trade_minutes = 16 * 60;
  q.decimals = 2;
  return q;
}

// max_chars are those of the library's fields (width - 1).
TEST(QuoteTextTest, TagsOfAQuote) {
  struct Case {
    const char* tag;
    size_t max_chars;
    const char* text;
    bool quoted;
  } cases[] = {
      {"l1", 9, "447.62", false},   {"l9", 9, "447.62", false},  {"p", 9, "445.01", false},
      {"o0", 11, "442.30", false},  {"c1", 9, "+2.61", false},   {"c6", 9, "+2.61", false},
      {"m2", 19, "441.50 - 449.10", true},                        {"k", 9, "468.35", false},
      {"j0", 9, "344.79", false},   {"v", 9, "21587300", false}, {"c4", 5, "USD", true},
      {"x", 9, "NasdaqGS", true},   {"n", 19, "Microsoft Corporati", true},
      {"d1", 11, "12/11/2025", true}, {"t1", 9, "4:00pm", true},
      {"a2", 11, "N/A", false},     {"b", 9, "N/A", false},      {"j1", 11, "N/A", false},
      {"y", 9, "N/A", false},       {"t7", 19, "N/A", false},
  };
  for (const Case& c : cases) {
    bool quoted = !c.quoted;
    EXPECT_EQ(QuoteTagText(Sample(), c.tag, c.max_chars, &quoted), c.text) << c.tag;
    EXPECT_EQ(quoted, c.quoted) << c.tag;
  }
}

Quote Fundamentals() {
  Quote q = Sample();
  q.name = "Microsoft Corporation";
  q.short_name = "Microsoft Corp";
  q.bid = 447.5;
  q.ask = 447.7;
  q.bid_size = 300;
  q.ask_size = 1200;
  q.market_cap = 3328744000000.0;
  q.shares = 7433980000.0;
  q.eps = 13.7;
  q.pe = 32.673;
  q.eps_current_year = 15.5;
  q.eps_next_year = 18.0;
  q.dividend = 3.32;
  q.dividend_yield = 0.74;
  q.dividend_pay_date = 20260312;
  q.ex_dividend_date = 20260219;
  q.ebitda = 160120000000.0;
  q.average50 = 440.0;
  q.trend = "+-=++-";
  return q;
}

// The fundamentals, the moving averages and a name chosen to fit.
TEST(QuoteTextTest, TagsOfTheFundamentals) {
  struct Case {
    const char* tag;
    size_t max_chars;
    const char* text;
    bool quoted;
  } cases[] = {
      {"a0", 9, "447.70", false},  {"b", 9, "447.50", false},   {"a5", 9, "1200", false},
      {"b6", 9, "300", false},     {"j1", 11, "3.33T", false},  {"s3", 9, "7.43B", false},
      {"e", 9, "13.70", false},    {"r", 9, "32.67", false},    {"e7", 9, "15.50", false},
      {"r6", 9, "28.88", false},   {"r7", 9, "24.87", false},   {"d0", 9, "3.32", false},
      {"y", 9, "0.74", false},     {"r1", 9, "Mar 12", true},   {"q", 9, "Feb 19", true},
      {"j4", 9, "160.12B", false}, {"m3", 9, "440.00", false},  {"m7", 9, "+7.62", false},
      {"m8", 9, "+1.73%", false},  {"m4", 9, "N/A", false},     {"m6", 9, "N/A", false},
      {"r5", 9, "N/A", false},     {"t8", 9, "N/A", false},     {"n", 19, "Microsoft Corp", true},
      {"n", 21, "Microsoft Corporation", true},  {"t7", 19, "+-=++-", true},
      {"t7", 5, "N/A", false},
  };
  for (const Case& c : cases) {
    bool quoted = !c.quoted;
    EXPECT_EQ(QuoteTagText(Fundamentals(), c.tag, c.max_chars, &quoted), c.text) << c.tag;
    EXPECT_EQ(quoted, c.quoted) << c.tag;
  }
}

TEST(QuoteTextTest, DecimalsAsWritten) {
  EXPECT_EQ(DecimalsWritten(1.17380), 4);
  EXPECT_EQ(DecimalsWritten(447.6), 1);
  EXPECT_EQ(DecimalsWritten(230.0), 0);
  EXPECT_EQ(DecimalsWritten(0.000012345), 6);
  Quote q = Sample();
  q.price = 1.1738;
  q.prev_close = 1.1691;
  q.open = 1.16915;
  EXPECT_EQ(PriceDecimals(q), 5);
  q.decimals = 4;
  bool quoted = false;
  EXPECT_EQ(QuoteTagText(q, "l1", 9, &quoted), "1.1738");
  EXPECT_EQ(QuoteTagText(q, "c1", 9, &quoted), "+0.0047");
  EXPECT_EQ(PriceDecimals(Quote()), -1);
}

TEST(QuoteTextTest, NumbersAreNeverCut) {
  struct Case {
    double value;
    int decimals;
    size_t max_chars;
    const char* text;
  } cases[] = {
      {19524.006, 2, 9, "19524.01"},
      {1234567.891, 2, 9, "1234567.9"},  // fewer decimals
      {123456789.4, 2, 9, "123456789"},
      {1234567890.0, 2, 9, "N/A"},       // no digit may go
      {0.012345, -1, 9, "0.0123"},
      {1.0921, 4, 9, "1.0921"},
      {-0.001, 2, 9, "0.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(FitNumber(c.value, c.decimals, c.max_chars), c.text) << c.value;
  EXPECT_EQ(FitNumber(std::nullopt, 2, 9), "N/A");
  EXPECT_EQ(FitCount(7873054000.0, 9), "7.87B");
  EXPECT_EQ(FitCount(123456789.0, 9), "123456789");
  EXPECT_EQ(FitCount(-5.0, 9), "N/A");
}

TEST(QuoteTextTest, ChangeAndRangeNeedBothEnds) {
  Quote q = Sample();
  q.prev_close = q.price;
  bool quoted;
  EXPECT_EQ(QuoteTagText(q, "c1", 9, &quoted), "+0.00");
  q.prev_close.reset();
  q.day_low.reset();
  EXPECT_EQ(QuoteTagText(q, "c1", 9, &quoted), "N/A");
  EXPECT_EQ(QuoteTagText(q, "m2", 19, &quoted), "N/A");
  EXPECT_FALSE(quoted);
  q = Sample();
  q.day_low = 123456.78;  // a part of the range fills a 9-character field with its blank
  EXPECT_EQ(QuoteTagText(q, "m2", 19, &quoted), "123456.8 - 449.10");
  // A negative end would be split at its own "-" by the library: the range is not written.
  for (auto ends : {std::pair<double, double>{-40.32, 17.85}, {-3.5, -1.25}}) {
    q.day_low = ends.first;
    q.day_high = ends.second;
    EXPECT_EQ(QuoteTagText(q, "m2", 19, &quoted), "N/A") << ends.first;
    EXPECT_FALSE(quoted);
  }
  q.day_low = -0.001;  // shown as 0.00, which splits right
  q.day_high = 0.5;
  EXPECT_EQ(QuoteTagText(q, "m2", 19, &quoted), "0.00 - 0.50");
  q.currency = "GBp";
  EXPECT_EQ(QuoteTagText(q, "c4", 5, &quoted), "GBp");
}

TEST(QuoteTextTest, AChangeIsAFiniteNumberOrNothing) {
  struct Case {
    double price, prev_close;
    const char* text;
  } cases[] = {
      {447.62, 445.01, "+2.61"},
      {-40.32, 18.27, "-58.59"},
      {1.7e308, -1.7e308, "N/A"},  // the difference of two finite values is infinite
      {-1.7e308, 1.7e308, "N/A"},
      {1e300, 0, "N/A"},           // longer than any buffer: never a cut number
      {123456789.0, 0, "N/A"},     // the "+" leaves no room
      {12345678.4, 0, "+12345678"},
  };
  for (const Case& c : cases) {
    Quote q;
    q.price = c.price;
    q.prev_close = c.prev_close;
    q.decimals = 2;
    bool quoted = true;
    EXPECT_EQ(QuoteTagText(q, "c1", 9, &quoted), c.text) << c.price << " " << c.prev_close;
    EXPECT_EQ(QuoteTagText(q, "c6", 9, &quoted), c.text);
    EXPECT_FALSE(quoted);
  }
}

TEST(QuoteTextTest, TextsFromAServiceAreMadePlain) {
  EXPECT_EQ(PlainText("Soci\xC3\xA9t\xC3\xA9 G\xC3\xA9n\xC3\xA9rale", 19), "Soci\xE9t\xE9 G\xE9n\xE9rale");
  EXPECT_EQ(PlainText("Say \"cheese\"\r\nInc", 19), "Say cheeseInc");
  EXPECT_EQ(PlainText("\xE6\x97\xA5\xE7\xAB\x8B", 19), "??");  // outside Latin-1
  EXPECT_EQ(PlainText("bad \xC3", 19), "bad ?");
  EXPECT_EQ(PlainText("trailing  ", 19), "trailing");
  EXPECT_EQ(PlainText("Microsoft Corporation", 9), "Microsoft");
}

}  // namespace
}  // namespace gateway
