#include "feeds/column_spans.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/csv_columns.h"

namespace tnv {
namespace {

// Every column of each text, copied in any order, equals the plain extraction: also past
// the tracked columns and past the end of the text.
TEST(ColumnSpansTest, CopiesEqualThePlainExtraction) {
  std::string wide;
  for (int i = 0; i < 150; ++i) wide += std::to_string(i) + (i % 9 == 0 ? "\n" : ",");
  const std::string texts[] = {
      "", "a", ",", "\"", "a,\"b,c\"\n\"d\"\"e\",,f\r\ng", "\"unbalanced,x\ny", wide,
  };
  for (const std::string& text : texts) {
    CColumnSpans spans;
    spans.Reset(text.c_str());
    for (int32_t column : {3, 0, 140, 1, 129, 2, 127, 128, 5, 200}) {
      for (int32_t width : {1, 4, 20}) {
        char fast[24];
        char plain[24];
        memset(fast, 'X', sizeof(fast));
        memset(plain, 'X', sizeof(plain));
        spans.Copy(fast, width, column);
        ExtractCsvColumn(plain, width, text.c_str(), column);
        EXPECT_EQ(memcmp(fast, plain, sizeof(fast)), 0)
            << "column " << column << " width " << width << " of " << text.substr(0, 20);
      }
    }
  }
}

// Texts of the bytes that matter and a few others, of every length around the eight-byte steps
// of the scan: every column of each, read after a Reset with and without the end given, equals
// the plain extraction.
TEST(ColumnSpansTest, RandomTextsEqualThePlainExtraction) {
  const char kBytes[] = {',', '\n', '"', '\r', 'a', 'b', '-', ' '};
  uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const size_t length = next() % 40;
    for (size_t i = 0; i < length; ++i) text += kBytes[next() % sizeof(kBytes)];
    for (bool with_end : {false, true}) {
      CColumnSpans spans;
      if (with_end) {
        spans.Reset(text.c_str(), text.c_str() + text.size());
      } else {
        spans.Reset(text.c_str());
      }
      for (int32_t column = 0; column < 20; ++column) {
        const int32_t width = 1 + static_cast<int32_t>(next() % 12);
        char fast[16];
        char plain[16];
        memset(fast, 'X', sizeof(fast));
        memset(plain, 'X', sizeof(plain));
        spans.Copy(fast, width, column);
        ExtractCsvColumn(plain, width, text.c_str(), column);
        ASSERT_EQ(memcmp(fast, plain, sizeof(fast)), 0)
            << "column " << column << " width " << width << " of \"" << text << "\"";
      }
    }
  }
}

}  // namespace
}  // namespace tnv
