/*
 * Checks ParseQuoteQuery and ParseTagList on the built-in request, on every answered tag and on
 * malformed queries with their exact reasons. It also checks that odd symbols survive the parse
 * while ServableSymbol marks them, and that the symbol count is limited.
 */
#include "server/data/quote_request.h"

#include <gtest/gtest.h>

namespace serve {
namespace {

const char kBuiltInTags[] =
    "sa0a5a2bb6c1c4d0d1ee7e8e9f6i5j0j1j4kk3l1m2m3m4m5m6m7m8no0o1pp5p6qrr1r5r6r7s3t1t7t8vxy";

TEST(ParseQuoteQuery, TheLibrarysBuiltInRequest) {
  QuoteRequest r;
  std::string error;
  ASSERT_TRUE(ParseQuoteQuery(std::string("f=") + kBuiltInTags + "&s=MSFT+IBM+MSFT", &r, &error)) << error;
  EXPECT_EQ(r.symbols, (std::vector<std::string>{"MSFT", "IBM", "MSFT"}));
  // One tag per lower-case letter, which is how the library counts the columns.
  size_t letters = 0;
  // Each tag begins with exactly one lower-case letter and digits only join the letter before
  // them, so the letter count equals the tag count.
  for (const char* p = kBuiltInTags; *p; ++p) letters += (*p >= 'a' && *p <= 'z');
  ASSERT_EQ(r.tags.size(), letters);
  EXPECT_EQ(r.tags[0], "s");
  EXPECT_EQ(r.tags[1], "a0");
  EXPECT_EQ(r.tags[4], "b");
  EXPECT_EQ(r.tags.back(), "y");
}

TEST(ParseQuoteQuery, EveryTagOfTheReplyParserIsAnswered) {
  // 55 tags, with "s" last. Every entry starts with a letter, so concatenating them splits back
  // into the same entries, for example "bb3" into "b" and "b3".
  const char* all[] = {"a0", "a3", "a5", "a2", "b",  "b3", "b6", "c1", "c4", "c6", "d0", "d1",
                       "e",  "e7", "e8", "e9", "f6", "i5", "j0", "j1", "j3", "j4", "k",  "k3",
                       "l1", "l9", "m0", "m2", "m3", "m4", "m5", "m6", "m7", "m8", "n",  "o0",
                       "o1", "p",  "p5", "p6", "q",  "r",  "r1", "r5", "r6", "r7", "s3", "t1",
                       "t5", "t7", "t8", "v",  "x",  "y",  "s"};
  std::string list;
  for (const char* t : all) list += t;
  std::vector<std::string> tags;
  std::string error;
  ASSERT_TRUE(ParseTagList(list, &tags, &error)) << error;
  EXPECT_EQ(tags.size(), sizeof(all) / sizeof(all[0]));
}

TEST(ParseQuoteQuery, MalformedRequestsGiveAReason) {
  struct Case {
    const char* query;
    const char* reason;
  } cases[] = {
      {"s=MSFT", "missing f="},
      {"f=sl1", "missing s="},
      {"f=&s=MSFT", "missing f="},
      {"f=sl1&s=", "missing s="},
      {"f=sL1&s=MSFT", "unexpected character 'L' at position 1 of the tag list"},
      {"f=s1l1&s=MSFT", "unknown tag \"s1\" in the tag list"},
      {"f=sz&s=MSFT", "unknown tag \"z\" in the tag list"},
      {"f=9s&s=MSFT", "unexpected character '9' at position 0 of the tag list"},
      {"f=sl1&s=MSFT++IBM", "empty symbol in s= (symbols are separated by single \"+\")"},
      {"f=sl1&s=MSFT+", "empty symbol in s= (symbols are separated by single \"+\")"},
      {"f=sl1&s=A%2", "broken %-escape in the query"},
      {"f=sl1&s=A%0AB", "control character in the query"},
      {"f=sl1&f=v&s=MSFT", "f= is given twice"},
  };
  for (const Case& c : cases) {
    QuoteRequest r;
    std::string error;
    EXPECT_FALSE(ParseQuoteQuery(c.query, &r, &error)) << c.query;
    EXPECT_EQ(error, c.reason) << c.query;
  }
}

TEST(ParseQuoteQuery, OddSymbolsAreKeptAndMarkedUnservable) {
  QuoteRequest r;
  std::string error;
  // %22 decodes to a double quote, and the hyphen in the last symbol is allowed, so that symbol
  // stays servable.
  ASSERT_TRUE(ParseQuoteQuery("f=sl1&s=MSFT+%22NVDA%22+A%2CB+A%20B+ABCDEFGHIJKLMNOPQRST+BRK-B", &r, &error))
      << error;
  const std::vector<std::string> expected = {"MSFT", "\"NVDA\"", "A,B", "A B", "ABCDEFGHIJKLMNOPQRST", "BRK-B"};
  EXPECT_EQ(r.symbols, expected);
  const bool servable[] = {true, false, false, false, false, true};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(ServableSymbol(expected[i]), servable[i]) << expected[i];
}

TEST(ParseQuoteQuery, TooManySymbols) {
  std::string symbols = "A";
  // One "A" plus 200 "+A" gives 201 symbols, one more than kMaxQuoteSymbols.
  for (size_t i = 0; i < kMaxQuoteSymbols; ++i) symbols += "+A";
  QuoteRequest r;
  std::string error;
  EXPECT_FALSE(ParseQuoteQuery("f=s&s=" + symbols, &r, &error));
  EXPECT_EQ(error, "more than 200 symbols in one request");
}

}  // namespace
}  // namespace serve
