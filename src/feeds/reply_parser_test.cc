#include "feeds/reply_parser.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/env.h"
#include "wire/quote_record.h"
#include "store/symbol_table.h"

namespace tnv {
namespace {

std::string UrlFor(const std::string& tags) {
  return "http://127.0.0.1:1/q?f=" + tags + "&s=";
}

class ReplyParserTest : public ::testing::Test {
 protected:
  ReplyParserTest() : table_(Env::Default()) { table_.ParseSymbolList("MSFT,IBM,T"); }

  QuoteRecord& Rec(const char* symbol) { return table_.Record(table_.FindSymbol(symbol)); }
  void Parse(const std::string& tags, const std::string& reply) {
    ParseQuoteReply(table_, UrlFor(tags).c_str(), reply.c_str());
  }

  CSymbolTable table_;
};

TEST_F(ReplyParserTest, FillsFieldsByTheTagList) {
  Parse("sl1", "\"MSFT\",25.10\r\n");
  EXPECT_STREQ(Rec("MSFT").LastPrice, "25.10\r");
  Parse("sl1v", "\"MSFT\",25.10,1000\r\n\"IBM\",130.5,77\r\n");
  EXPECT_STREQ(Rec("MSFT").LastPrice, "25.10");
  EXPECT_STREQ(Rec("MSFT").Volume, "1000\r");
  EXPECT_STREQ(Rec("IBM").LastPrice, "130.5");
  EXPECT_STREQ(Rec("IBM").Volume, "77\r");
}

TEST_F(ReplyParserTest, QuotedCommaStaysInOneValue) {
  Parse("snl1", "\"MSFT\",\"Microsoft, Inc\",25\r\n");
  EXPECT_STREQ(Rec("MSFT").Name, "Microsoft, Inc");
  EXPECT_STREQ(Rec("MSFT").LastPrice, "25\r");
}

TEST_F(ReplyParserTest, LinesEndedByLfAloneAreOneLine) {
  Parse("sl1v", "MSFT,1\nIBM,2\nT,3\n");
  // Only MSFT is looked up; its volume column is the first column of the next line.
  EXPECT_STREQ(Rec("MSFT").LastPrice, "1");
  EXPECT_STREQ(Rec("MSFT").Volume, "IBM");
  EXPECT_STREQ(Rec("IBM").LastPrice, "");
}

TEST_F(ReplyParserTest, LaterTagReplacesOnlyWhenNotEmpty) {
  Parse("sc1c6v", "MSFT,+1.25,,9\r\nIBM,+1.25,-3,9\r\n");
  EXPECT_STREQ(Rec("MSFT").Change, "+1.25");
  EXPECT_STREQ(Rec("IBM").Change, "-3");
}

TEST_F(ReplyParserTest, OneLetterTagFindsTheFirstOccurrenceOfItsLetter) {
  Parse("sk3k", "MSFT,500,99\r\n");
  EXPECT_STREQ(Rec("MSFT").LastTradeSize, "500");
  EXPECT_STREQ(Rec("MSFT").YearHigh, "500");
}

TEST_F(ReplyParserTest, RangeIsSplitAtTheFirstDash) {
  struct Case {
    const char* range;
    const char* low;
    const char* high;
  } cases[] = {
      {"25.10 - 25.80", "25.10 ", " 25.80"},
      {"N/A", "N/A", "keep"},
      {"1-2-3", "1", "2-3"},
      {"123456789012-5", "123456789", "5"},      // a low part of 12: its first 9
      {"1-123456789012", "1", "123456789"},      // a high part of 12: its first 9
      {"\"\"", "", "keep"},                      // no range at all: DayLow empty
  };
  for (const Case& c : cases) {
    strcpy(Rec("MSFT").DayHigh, "keep");
    Parse("sm2v", std::string("MSFT,\"") + c.range + "\",9\r\n");
    EXPECT_STREQ(Rec("MSFT").DayLow, c.low) << c.range;
    EXPECT_STREQ(Rec("MSFT").DayHigh, c.high) << c.range;
  }
}

TEST_F(ReplyParserTest, WithoutRangeTagsDayLowBecomesEmpty) {
  strcpy(Rec("MSFT").DayLow, "1");
  strcpy(Rec("MSFT").DayHigh, "2");
  Parse("sl1", "MSFT,3\r\n");
  EXPECT_STREQ(Rec("MSFT").LastPrice, "3\r");
  EXPECT_STREQ(Rec("MSFT").DayLow, "");
  EXPECT_STREQ(Rec("MSFT").DayHigh, "2");
}

TEST_F(ReplyParserTest, HoldersStartEmptyOnEveryLine) {
  Parse("sl1m0v", "MSFT,1,10-20,9\r\n,2,30-40,9\r\nIBM,3,,9\r\n");
  // The second line names no symbol and writes nothing; IBM's line names no range.
  EXPECT_STREQ(Rec("MSFT").LastPrice, "1");
  EXPECT_STREQ(Rec("MSFT").DayLow, "10");
  EXPECT_STREQ(Rec("MSFT").DayHigh, "20");
  EXPECT_STREQ(Rec("IBM").LastPrice, "3");
  EXPECT_STREQ(Rec("IBM").DayLow, "");
}

TEST_F(ReplyParserTest, SymbolsMatchExactly) {
  Parse("sl1", "msft,1\r\nMSFT ,2\r\nIBM,3\r\n");
  EXPECT_STREQ(Rec("MSFT").LastPrice, "");
  EXPECT_STREQ(Rec("IBM").LastPrice, "3\r");
}

TEST_F(ReplyParserTest, UrlWithoutTagListWritesNothing) {
  std::vector<unsigned char> before(table_.Bytes(), table_.Bytes() + CSymbolTable::kBlockSize);
  ParseQuoteReply(table_, "http://127.0.0.1:1/q?s=", "MSFT,1\r\n");
  ParseQuoteReply(table_, "http://127.0.0.1:1/q?f=l1&s=", "MSFT,1\r\n");  // no "s" tag
  EXPECT_EQ(memcmp(before.data(), table_.Bytes(), before.size()), 0);
}

TEST(TagListOfUrlTest, TakesTheTextAfterTheFirstF) {
  char list[kTagListSize];
  TagListOfUrl("http://h/q?f=sl1&s=", list);
  EXPECT_STREQ(list, "sl1");
  TagListOfUrl("http://h/q?f=sl1", list);
  EXPECT_STREQ(list, "sl1");
  TagListOfUrl("http://h/q?s=x&f=sv", list);
  EXPECT_STREQ(list, "sv");
  TagListOfUrl("http://h/q?f=ab&s=&f=sl1", list);
  EXPECT_STREQ(list, "sl1");
  TagListOfUrl("http://h/q?s=&f=&f=x", list);
  EXPECT_STREQ(list, "");
  TagListOfUrl("http://h/q?s=", list);
  EXPECT_STREQ(list, "");
  std::string longer = "http://h/q?f=" + std::string(300, 'a');
  TagListOfUrl(longer.c_str(), list);
  EXPECT_EQ(std::string(list), std::string(127, 'a'));
}

// ---- the parser against a plain walk of the reply for every tag ----

struct RefRow {
  const char* tag;
  int32_t offset;  // -1: the range holder
  int32_t width;
};

#define REF(tag, name) \
  RefRow { tag, static_cast<int32_t>(offsetof(QuoteRecord, name)), sizeof(QuoteRecord::name) }

const RefRow kRefRows[] = {
    REF("a0", Ask), REF("a3", Ask), REF("a5", AskSize), REF("a2", AvgDailyVolume), REF("b", Bid),
    REF("b3", Bid), REF("b6", BidSize), REF("c1", Change), REF("c4", Currency),
    REF("c6", Change), REF("d0", DividendPerShare), REF("d1", TradeDate),
    REF("e", EarningsPerShare), REF("e7", EpsEstCurrentYear), REF("e8", EpsEstNextYear),
    REF("e9", EpsEstNextQuarter), REF("f6", FloatShares), REF("i5", OrderBook),
    REF("j0", YearLow), REF("j1", MarketCap), REF("j3", MarketCap), REF("j4", Ebitda),
    REF("k", YearHigh), REF("k3", LastTradeSize), REF("l1", LastPrice), REF("l9", LastPrice),
    RefRow{"m0", -1, 20}, RefRow{"m2", -1, 20}, RefRow{"split", -2, 0}, REF("m3", MovingAvg50),
    REF("m4", MovingAvg200), REF("m5", ChangeFromMa200), REF("m6", PctChangeFromMa200),
    REF("m7", ChangeFromMa50), REF("m8", PctChangeFromMa50), REF("n", Name), REF("o0", Open),
    REF("o1", ExtraO1), REF("p", PrevClose), REF("p5", PriceSales), REF("p6", PriceBook),
    REF("q", ExDividendDate), REF("r", PriceEarnings), REF("r1", DividendPayDate),
    REF("r5", PegRatio), REF("r6", PriceEpsCurrentYear), REF("r7", PriceEpsNextYear),
    REF("s3", ExtraS3), REF("t1", TradeTime), REF("t5", TradeTime), REF("t7", TickerTrend),
    REF("t8", TargetPrice1y), REF("v", Volume), REF("x", Exchange), REF("y", DividendYield),
};
#undef REF

int32_t RefTagColumn(const std::string& list, const std::string& tag) {
  int32_t count = -1;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] >= 'a' && list[i] <= 'z') ++count;
    char next = i + 1 < list.size() ? list[i + 1] : '\0';
    if (list[i] == tag[0] && (tag.size() == 1 || tag[1] == next)) return count;
  }
  return -1;
}

// Walks from text to its end, as the column rule reads a reply.
void RefExtract(char* destination, int32_t width, const char* text, int32_t column) {
  int32_t current = 0;
  bool inside = false;
  int32_t copied = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '"') inside = !inside;
    if (!inside && (*p == ',' || *p == '\n')) {
      ++current;
      continue;
    }
    if (current == column && *p != '"') {
      ++copied;
      if (copied < width) {
        destination[copied - 1] = *p;
        destination[copied] = '\0';
      }
    }
  }
}

void RefTagged(char* destination, int32_t width, const std::string& tag, const std::string& list,
               const char* text) {
  int32_t column = RefTagColumn(list, tag);
  if (column >= 0) RefExtract(destination, width, text, column);
}

// A range part goes into its 10-byte field whole when shorter than 10, else as its first 9.
void RefRangeCopy(char* field, const char* part) {
  size_t length = strlen(part);
  if (length < 10) {
    memcpy(field, part, length + 1);
  } else {
    memcpy(field, part, 9);
    field[9] = '\0';
  }
}

void RefParse(CSymbolTable& table, const std::string& url, const std::string& reply) {
  std::string list;
  size_t f = url.find("&f=");
  if (f == std::string::npos) f = url.find("?f=");
  if (f != std::string::npos) {
    list = url.substr(f + 3, url.find('&', f + 3) - (f + 3)).substr(0, 127);
  }
  const char* text = reply.c_str();
  const char* end = text + strlen(text);
  const char* pos = text;
  while (pos != end) {
    char symbol[20] = {};
    char range[20] = {};
    RefTagged(symbol, 20, "s", list, pos);
    int32_t slot = table.FindSymbol(symbol);
    if (slot >= 0) {
      char* record = reinterpret_cast<char*>(&table.Record(slot));
      QuoteRecord& q = table.Record(slot);
      for (const RefRow& row : kRefRows) {
        if (row.offset == -1) {
          RefTagged(range, 20, row.tag, list, pos);
        } else if (row.offset == -2) {
          RefRangeCopy(q.DayLow, range);
          const char* dash = strchr(range, '-');
          if (dash != nullptr) {
            if (dash - range < 10) q.DayLow[dash - range] = '\0';
            RefRangeCopy(q.DayHigh, dash + 1);
          }
        } else {
          RefTagged(record + row.offset, row.width, row.tag, list, pos);
        }
      }
    }
    while (pos != end && *pos != '\r') ++pos;
    while (pos != end && (*pos == '\r' || *pos == '\n')) ++pos;
  }
}

class ReplyGenerator {
 public:
  explicit ReplyGenerator(uint32_t seed) : rng_(seed) {}

  int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

  std::string TagList() {
    std::vector<std::string> tags;
    for (const RefRow& row : kRefRows) {
      if (row.offset != -2 && Pick(3) != 0) tags.push_back(row.tag);
    }
    const char* extras[] = {"s", "s", "s", "k", "h", "g", "w", "z9", "A", "1"};
    for (int i = Pick(6); i > 0; --i) tags.push_back(extras[Pick(10)]);
    for (size_t i = tags.size(); i > 1; --i) std::swap(tags[i - 1], tags[Pick(static_cast<int>(i))]);
    std::string list;
    for (const std::string& t : tags) list += t;
    return list;
  }

  std::string Url(const std::string& list) {
    switch (Pick(20)) {
      case 0:
        return "http://h/q?s=";
      case 1:
        return "http://h/q?f=" + list;
      case 2:
        return "http://h/q?s=&f=" + list + "&x=1";
      case 3:
        return "http://h/q?f=zz&s=&f=" + list;
      default:
        return "http://h/q?f=" + list + "&s=";
    }
  }

  std::string Value(const std::vector<std::string>& symbols) {
    static const char kChars[] = "0123456789.-+ ,\"\r\nABab/";
    switch (Pick(12)) {
      case 0:
        return "";
      case 1:
        return "\"\"";
      case 2:
        return symbols[Pick(static_cast<int>(symbols.size()))];
      case 3:
        return "\"" + symbols[Pick(static_cast<int>(symbols.size()))] + "\"";
      case 4:
        return "\"" + std::to_string(Pick(100)) + " - " + std::to_string(Pick(1000)) + "\"";
      default: {
        std::string v;
        for (int i = Pick(Pick(4) == 0 ? 30 : 12); i > 0; --i) v += kChars[Pick(sizeof(kChars) - 1)];
        return v;
      }
    }
  }

  std::string Reply(const std::vector<std::string>& symbols, int32_t columns) {
    std::string reply;
    for (int line = Pick(12); line > 0; --line) {
      int n = Pick(4) == 0 ? Pick(columns * 2 + 2) : columns;
      for (int c = 0; c < n; ++c) {
        if (c > 0) reply += Pick(25) == 0 ? "\n" : ",";
        reply += Value(symbols);
      }
      static const char* kEnds[] = {"\r\n", "\r\n", "\r\n", "\r", "\n", "\r\r\n\n", "", "\n\r"};
      reply += kEnds[Pick(8)];
    }
    return reply;
  }

 private:
  std::mt19937 rng_;
};

// Every field but Reserved ends within its width in a record the parser wrote.
void ExpectTerminatedFields(const CSymbolTable& table, int32_t used) {
  for (int32_t slot = 0; slot < used; ++slot) {
    const char* record = reinterpret_cast<const char*>(&table.Record(slot));
    for (const RefRow& row : kRefRows) {
      if (row.offset < 0) continue;
      ASSERT_NE(memchr(record + row.offset, '\0', static_cast<size_t>(row.width)), nullptr)
          << "slot " << slot << " tag " << row.tag;
    }
  }
}

TEST(ReplyParserDifferentialTest, MatchesThePlainWalkByteForByte) {
  CSymbolTable fast(Env::Default());
  CSymbolTable plain(Env::Default());
  const std::vector<std::string> symbols = {"MSFT", "IBM", "T", "GOOG", "A.B", "ibm", "X Y",
                                            "ABCDEFGHIJK", "NOPE", "ABCDEFGHIJKLMNOPQRS", ""};
  const std::string table_symbols = "MSFT,IBM,T,GOOG,A.B,ibm,ABCDEFGHIJK";
  ReplyGenerator gen(20261213);
  std::mt19937 fill(7);
  int changed_rounds = 0;  // the generator must reach the records, not only skip lines
  for (int round = 0; round < 3000; ++round) {
    fast.ClearTable();
    plain.ClearTable();
    fast.ParseSymbolList(table_symbols.c_str());
    plain.ParseSymbolList(table_symbols.c_str());
    // Earlier values in every field, so that unchanged and overwritten fields differ.
    for (int32_t slot = 0; slot < 7; ++slot) {
      char* a = reinterpret_cast<char*>(&fast.Record(slot));
      char* b = reinterpret_cast<char*>(&plain.Record(slot));
      for (size_t i = 12; i < sizeof(QuoteRecord); ++i) {
        a[i] = b[i] = static_cast<char>(fill() % 5 == 0 ? 0 : 'a' + fill() % 26);
      }
    }
    const std::string list = gen.TagList();
    const std::string url = gen.Url(list);
    int32_t columns = 0;
    for (char c : list) columns += c >= 'a' && c <= 'z';
    const std::string reply = gen.Reply(symbols, columns);
    std::string before(reinterpret_cast<const char*>(fast.Bytes()), 7 * sizeof(QuoteRecord));
    ParseQuoteReply(fast, url.c_str(), reply.c_str());
    RefParse(plain, url, reply);
    changed_rounds += memcmp(before.data(), fast.Bytes(), before.size()) != 0;
    ASSERT_EQ(memcmp(fast.Bytes(), plain.Bytes(), CSymbolTable::kBlockSize), 0)
        << "round " << round << "\nurl " << url << "\nreply " << reply;
  }
  EXPECT_GT(changed_rounds, 1000);
}

TEST(ReplyParserBadInputTest, HostileRepliesStayInsideTheirFields) {
  CSymbolTable table(Env::Default());
  const std::string symbol19 = "ABCDEFGHIJKLMNOPQRS";
  table.ParseSymbolList("MSFT,IBM");
  std::string all_tags;
  for (const RefRow& row : kRefRows) {
    if (row.offset != -2) all_tags += row.tag;
  }
  std::string columns200 = "MSFT";
  for (int i = 0; i < 200; ++i) columns200 += "," + std::string(i % 40, static_cast<char>('0' + i % 10));
  std::string no_cr = "MSFT";
  while (no_cr.size() < 10240) no_cr += ",\"12345678901234567890\n";
  std::string with_nul = "MSFT,1,2";
  with_nul += '\0';
  with_nul += "IBM,3\r\n";
  const std::string replies[] = {
      "MSFT,\"unbalanced,1,2,3\r\nIBM,4\r\n",
      columns200 + "\r\n",
      no_cr,
      symbol19 + ",1,2,3\r\n" + symbol19.substr(0, 12) + ",4\r\n",
      with_nul,
      std::string(5000, '"') + "\r\n",
      std::string(5000, ',') + "\r\n",
      std::string(5000, '\r'),
  };
  for (const std::string& reply : replies) {
    const std::string url = UrlFor("s" + all_tags);
    CSymbolTable plain(Env::Default());
    plain.ParseSymbolList("MSFT,IBM");
    table.ClearTable();
    table.ParseSymbolList("MSFT,IBM");
    // The reply as the fetch hands it over: a NUL-terminated text.
    ParseQuoteReply(table, url.c_str(), reply.c_str());
    RefParse(plain, url, std::string(reply.c_str()));
    EXPECT_EQ(memcmp(table.Bytes(), plain.Bytes(), CSymbolTable::kBlockSize), 0);
    ExpectTerminatedFields(table, 2);
    EXPECT_EQ(std::string(table.Record(0).Reserved, 10), std::string(10, '\0'));
    EXPECT_EQ(std::string(table.Record(0).LocalN, 30), std::string(30, '\0'));
    EXPECT_EQ(table.FindSymbol(symbol19.c_str()), -1);
  }
}

}  // namespace
}  // namespace tnv
