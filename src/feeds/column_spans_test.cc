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

}  // namespace
}  // namespace tnv
