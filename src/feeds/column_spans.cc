#include "feeds/column_spans.h"

#include <cstddef>
#include <cstring>

#include "support/csv_columns.h"

namespace tnv {

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;

// A word with the high bit of each byte that equals c (every byte of `pattern`), and no other.
inline uint64_t BytesEqual(uint64_t word, uint64_t pattern) {
  const uint64_t x = word ^ pattern;
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// The first byte in [p, end) that is a double quote, or outside quotes also a comma or LF;
// end when there is none.
const char* NextMark(const char* p, const char* end, bool inside) {
  const uint64_t quote = kOnes * '"';
  const uint64_t comma = kOnes * ',';
  const uint64_t lf = kOnes * '\n';
  for (; end - p >= 8; p += 8) {
    uint64_t word;
    memcpy(&word, p, sizeof(word));
    uint64_t marks = BytesEqual(word, quote);
    if (!inside) marks |= BytesEqual(word, comma) | BytesEqual(word, lf);
    if (marks != 0) {
      // The byte order of every target is little-endian: the lowest set bit is the first byte.
      return p + (__builtin_ctzll(marks) >> 3);
    }
  }
  for (; p < end; ++p) {
    const char ch = *p;
    if (ch == '"' || (!inside && (ch == ',' || ch == '\n'))) return p;
  }
  return end;
}

}  // namespace

void CColumnSpans::Reset(const char* text) { Reset(text, text + strlen(text)); }

void CColumnSpans::Reset(const char* text, const char* end) {
  text_ = text;
  end_ = end;
  pos_ = text;
  inside_ = false;
  ended_ = false;
  known_ = 0;
}

bool CColumnSpans::Reach(int32_t column) {
  while (known_ <= column) {
    if (ended_) return false;
    const char* p = pos_;
    int32_t quotes = 0;
    for (;;) {
      p = NextMark(p, end_, inside_);
      if (p == end_) {
        ended_ = true;
        break;
      }
      if (*p != '"') break;
      inside_ = !inside_;
      ++quotes;
      ++p;
    }
    quotes_[known_] = quotes;
    ends_[known_++] = p;
    pos_ = ended_ ? p : p + 1;
  }
  return true;
}

void CColumnSpans::Copy(char* destination, int32_t width, int32_t column) {
  if (column < 0) return;
  if (column >= kMaxColumns) {
    ExtractCsvColumn(destination, width, text_, column);
    return;
  }
  if (!Reach(column)) return;
  const char* p = column == 0 ? text_ : ends_[column - 1] + 1;
  const char* end = ends_[column];
  const int32_t quotes = quotes_[column];
  if (quotes == 2 && end - p >= 2 && p[0] == '"' && end[-1] == '"') {
    // A quoted value: the text between its quotes holds none.
    ++p;
    --end;
  } else if (quotes != 0) {
    int32_t copied = 0;
    for (; p < end && copied + 1 < width; ++p) {
      if (*p == '"') continue;
      destination[copied++] = *p;
      destination[copied] = '\0';
    }
    return;
  }
  const ptrdiff_t length = end - p;
  const ptrdiff_t n = length < width - 1 ? length : width - 1;
  if (n <= 0) return;
  memcpy(destination, p, static_cast<size_t>(n));
  destination[n] = '\0';
}

}  // namespace tnv
