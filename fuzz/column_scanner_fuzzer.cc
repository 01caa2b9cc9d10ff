// The column scanner of the reply parsers against the plain column extraction: for every
// column, asked in any order, both leave the destination byte for byte the same.
#include <cstring>
#include <string>

#include "feeds/column_spans.h"
#include "fuzz_env.h"
#include "support/csv_columns.h"

namespace {

constexpr int32_t kMaxWidth = 48;
constexpr int32_t kColumnLimit = tnv::CColumnSpans::kMaxColumns + 8;

void Compare(tnv::CColumnSpans& spans, const char* text, int32_t width, int32_t column,
             char fill) {
  char scanned[kMaxWidth];
  char plain[kMaxWidth];
  memset(scanned, fill, sizeof(scanned));
  memset(plain, fill, sizeof(plain));
  spans.Copy(scanned, width, column);
  tnv::ExtractCsvColumn(plain, width, text, column);
  FUZZ_CHECK(memcmp(scanned, plain, sizeof(plain)) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tnv::fuzz::Input input(data, size);
  const int32_t width = 1 + input.Byte() % (kMaxWidth - 1);
  const char fill = static_cast<char>(input.Byte());
  const std::string order = input.Line();  // columns asked after the forward pass
  const std::string text = input.Rest();

  tnv::CColumnSpans spans;
  spans.Reset(text.c_str());
  for (int32_t column = 0; column < kColumnLimit; ++column) {
    Compare(spans, text.c_str(), width, column, fill);
  }
  spans.Reset(text.c_str());
  for (char c : order) {
    Compare(spans, text.c_str(), width, static_cast<unsigned char>(c) % kColumnLimit, fill);
  }
  return 0;
}
