/*
 * Checks the quote reply, the local protocol replies and the shared text forms against one
 * hand-built security and against the sample data directory. Sample fills fixed company figures
 * and 260 days of history, and LiveFromHistory derives the live quote from that history. Each test
 * parses a query with ParseQuoteQuery and then compares the output of QuoteReply, QuoteLine or
 * TagValue. The width and size tests hold every value below TagWidth of its tag and every reply
 * below the 10240-byte bound.
 */
#include "server/data/quote_reply.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "server/data/data_loader.h"
#include "server/data/local_protocol.h"

namespace serve {
namespace {

// The built-in tag list in query form; it ends in "s=" so that a test appends its one symbol.
const char kBuiltInQuery[] =
    "f=sa0a5a2bb6c1c4d0d1ee7e8e9f6i5j0j1j4kk3l1m2m3m4m5m6m7m8no0o1pp5p6qrr1r5r6r7s3t1t7t8vxy&s=";

Security Sample(const std::string& symbol, double price) {
  Security s;
  s.company.symbol = symbol;
  s.company.name = "Intl Business Mach";
  s.company.exchange = "NYSE";
  s.company.currency = "USD";
  s.company.shares = 900000000;
  s.company.float_shares = 899000000;
  s.company.eps = 9.5;
  s.company.eps_current_year = 10;
  s.company.eps_next_year = 11;
  s.company.eps_next_quarter = 2.5;
  s.company.dividend = 6.6;
  s.company.dividend_pay_date = 20261210;
  s.company.ex_dividend_date = 20261110;
  s.company.ebitda = 14000000000;
  s.company.sales = 60000000000;
  s.company.book_value = 25;
  s.company.peg_ratio = 2.1;
  s.company.target_price = price * 1.1;
  // day % 7 lifts p by 0 to 6 % of price. The date works as 20260000 + 100 * (1 + day / 28) + 1 +
  // day % 28: day 1 gives 20260102, day 28 gives 20260201, and day 260 gives 20261009. The dates
  // therefore rise and stay within days 1 to 28 of months 1 to 10.
  for (int day = 1; day <= 260; ++day) {
    double p = price * (1 + (day % 7) * 0.01);
    s.history.push_back({20260000 + 100 * (1 + day / 28) + 1 + day % 28, p, p + 1, p - 1, p, 1234567, p});
  }
  // Day 260 has 260 % 7 = 1, so for price 150 the last day's p is 151.50, the last price that the
  // unservable-symbol test expects.
  s.live = LiveFromHistory(s.history);
  return s;
}

TEST(QuoteReply, OneLinePerSymbolInRequestOrderWithQuotedTexts) {
  MarketData data;
  data.securities.push_back(Sample("IBM", 150));
  QuoteRequest r;
  std::string error;
  ASSERT_TRUE(ParseQuoteQuery("f=snl1d1t1m2x&s=XYZ+ibm", &r, &error));
  std::string reply = QuoteReply(data, r);
  // The unknown symbol keeps its quoted column, and the six other tags (n, l1, d1, t1, m2, x) each
  // read N/A.
  EXPECT_EQ(reply.substr(0, reply.find("\r\n") + 2), "\"XYZ\",N/A,N/A,N/A,N/A,N/A,N/A\r\n");
  std::string second = reply.substr(reply.find("\r\n") + 2);
  // The request spelled "ibm", the data holds "IBM": the line is answered and echoes the requested
  // spelling. 27 is the length of the quoted symbol, the quoted name and their commas.
  EXPECT_EQ(second.substr(0, 27), "\"ibm\",\"Intl Business Mach\",");
  // t1 is followed directly by the quoted m2 range, whose two ends are joined by " - ".
  EXPECT_NE(second.find(",\"4:00pm\",\""), std::string::npos) << second;
  EXPECT_NE(second.find(" - "), std::string::npos) << second;
  EXPECT_EQ(second.substr(second.size() - 9), ",\"NYSE\"\r\n");
}

TEST(QuoteReply, ASymbolThatCannotBeServedGetsALineOfNotAvailable) {
  MarketData data;
  data.securities.push_back(Sample("IBM", 150));
  QuoteRequest r;
  std::string error;
  // "IBM" in quotes, a comma inside, a blank inside, 20 characters: each its own line of N/A,
  // and the good symbols around them answered.
  ASSERT_TRUE(ParseQuoteQuery("f=sl1&s=IBM+%22IBM%22+A%2CB+A%20B+ABCDEFGHIJKLMNOPQRST+IBM", &r, &error))
      << error;
  // Each unservable symbol is echoed through its %-escapes, and the 20-character symbol is cut to
  // its first 19 characters.
  EXPECT_EQ(QuoteReply(data, r),
            "\"IBM\",151.50\r\n"
            "\"%22IBM%22\",N/A\r\n"
            "\"A%2CB\",N/A\r\n"
            "\"A%20B\",N/A\r\n"
            "\"ABCDEFGHIJKLMNOPQRS\",N/A\r\n"
            "\"IBM\",151.50\r\n");
}

TEST(QuoteReply, EveryValueFitsItsField) {
  MarketData data;
  // Price 90000 times up to 1.06 stays below 99999.99, so every price has five integer digits.
  data.securities.push_back(Sample("SYMBOL10000", 90000));  // 11 characters, 5-digit prices
  // An 18-digit share count tests the abbreviated forms at their widest.
  data.securities[0].company.shares = 999999999999999999;
  QuoteRequest r;
  std::string error;
  ASSERT_TRUE(ParseQuoteQuery(std::string(kBuiltInQuery) + "SYMBOL10000", &r, &error)) << error;
  for (const std::string& tag : r.tags) {
    bool quoted = false;
    std::string value = TagValue(&data.securities[0], "SYMBOL10000", tag, &quoted);
    // Strictly less, because a tag's width counts the library's terminating byte.
    EXPECT_LT(value.size(), TagWidth(tag)) << tag << " = " << value;
  }
}

// The library fetches 30 symbols into 10240 bytes: the 30 longest lines of the sample data
// fit with the built-in tag list.
TEST(QuoteReply, ThirtySampleLinesFitTheLibrarysReplyBuffer) {
  MarketData data;
  std::string error;
  ASSERT_TRUE(LoadMarketData(TNV_SAMPLE_DATA_DIR, &data, &error)) << error;
  QuoteRequest r;
  ASSERT_TRUE(ParseQuoteQuery(std::string(kBuiltInQuery) + "X", &r, &error)) << error;
  std::vector<size_t> sizes;
  for (const Security& s : data.securities) {
    sizes.push_back(QuoteLine(&s, s.company.symbol, r.tags).size());
  }
  // Reverse iterators sort descending, so the first 30 sizes are the longest lines; with fewer
  // than 30 securities the loop below sums them all.
  std::sort(sizes.rbegin(), sizes.rend());
  size_t total = 0;
  for (size_t i = 0; i < 30 && i < sizes.size(); ++i) total += sizes[i];
  EXPECT_LT(total, 10240u);
}

TEST(QuoteReply, RangePartsFitTheDayHighAndDayLowFields) {
  Security s = Sample("IBM", 90000);
  bool quoted = false;
  std::string range = TagValue(&s, "IBM", "m2", &quoted);
  // Both range ends are positive, so the first '-' is the separator; the part after it includes
  // the blank that follows the dash.
  size_t dash = range.find('-');
  ASSERT_NE(dash, std::string::npos);
  EXPECT_LT(dash, 10u);
  EXPECT_LT(range.size() - dash - 1, 10u);
}

TEST(LocalProtocol, VersionAndQuoteReplies) {
  EXPECT_EQ(LocalVersionReply(), "OK\r\ntnv-3.0.0");
  MarketData data;
  data.securities.push_back(Sample("IBM", 150));
  std::string reply = LocalQuoteReply(data);
  ASSERT_EQ(reply.substr(0, 4), "OK\r\n");
  std::string line = reply.substr(4);
  ASSERT_EQ(line.substr(line.size() - 2), "\r\n");
  size_t commas = 0;
  for (char c : line) commas += c == ',';
  // 18 commas separate 19 columns, one per letter from a to s.
  EXPECT_EQ(commas, 18u);  // columns a to s
  EXPECT_EQ(line.substr(0, 6), "\"IBM\",");
}

// The local reply carries every served symbol in one answer of at most 10239 bytes.
TEST(LocalProtocol, TheSampleDataFitsTheLibrarysReplyBuffer) {
  MarketData data;
  std::string error;
  ASSERT_TRUE(LoadMarketData(TNV_SAMPLE_DATA_DIR, &data, &error)) << error;
  EXPECT_LT(LocalQuoteReply(data).size(), 10240u);
}

TEST(TextForms, DatesTimesAndNumbers) {
  EXPECT_EQ(UsDate(20261211), "12/11/2026");
  EXPECT_EQ(ShortDate(20260105), "Jan 5");
  EXPECT_EQ(TradeTime(16 * 60), "4:00pm");
  EXPECT_EQ(TradeTime(9 * 60 + 5), "9:05am");
  EXPECT_EQ(TradeTime(12 * 60), "12:00pm");
  EXPECT_EQ(Signed(-0.001), "+0.00");
  EXPECT_EQ(Abbreviated(2.31e12), "2.31T");
  EXPECT_EQ(Abbreviated(1.5e6), "1.50M");
}

}  // namespace
}  // namespace serve
