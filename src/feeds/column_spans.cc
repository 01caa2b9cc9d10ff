#include "feeds/column_spans.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "support/csv_columns.h"

namespace tnv {

namespace {

#if defined(__SSE2__)
// Sixteen bytes at a time: bit i of a mask stands for byte i.
constexpr int32_t kChunk = 16;
constexpr int kBitsPerByteShift = 0;

// The double quotes and the separators (comma, LF) among the kChunk bytes at p.
inline void FindMarks(const char* p, uint64_t* quotes, uint64_t* separators) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  *quotes = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'))));
  *separators = static_cast<uint32_t>(_mm_movemask_epi8(
      _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')),
                   _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')))));
}
#else
// Eight bytes at a time in a word: the high bit of byte i (bit 8 i + 7) stands for it.
constexpr int32_t kChunk = 8;
constexpr int kBitsPerByteShift = 3;
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;

// The high bit of each byte of word that equals the byte repeated in pattern, and no other.
inline uint64_t BytesEqual(uint64_t word, uint64_t pattern) {
  const uint64_t x = word ^ pattern;
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

inline void FindMarks(const char* p, uint64_t* quotes, uint64_t* separators) {
  uint64_t word;
  memcpy(&word, p, sizeof(word));
  *quotes = BytesEqual(word, kOnes * '"');
  *separators = BytesEqual(word, kOnes * ',') | BytesEqual(word, kOnes * '\n');
}
#endif

}  // namespace

void CColumnSpans::Reset(const char* text) { Reset(text, text + strlen(text)); }

void CColumnSpans::Reset(const char* text, const char* end) {
  text_ = text;
  end_ = end;
  pos_ = text;
  inside_ = false;
  ended_ = false;
  known_ = 0;
  quotes_seen_ = 0;
}

bool CColumnSpans::Reach(int32_t column) {
  if (column < known_) return true;
  if (ended_) return false;
  // The scan's state in locals while it runs (the arrays' stores would otherwise make the
  // compiler reload it), written back at the end.
  const char* p = pos_;
  const char* const end = end_;
  bool inside = inside_;
  int32_t known = known_;
  int32_t quotes_seen = quotes_seen_;
  const char** const ends = ends_;
  int32_t* const quotes_of = quotes_;
  const int32_t last = column < kMaxColumns ? column : kMaxColumns - 1;
  while (known <= last) {
    if (end - p < kChunk) {
      // The last bytes of the text, one by one.
      if (p == end) {
        quotes_of[known] = quotes_seen;
        ends[known++] = p;
        quotes_seen = 0;
        ended_ = true;
        break;
      }
      const char ch = *p;
      if (ch == '"') {
        inside = !inside;
        ++quotes_seen;
      } else if (!inside && (ch == ',' || ch == '\n')) {
        quotes_of[known] = quotes_seen;
        ends[known++] = p;
        quotes_seen = 0;
        if (known == kMaxColumns) {
          ++p;
          break;
        }
      }
      ++p;
      continue;
    }
    uint64_t quotes;
    uint64_t separators;
    FindMarks(p, &quotes, &separators);
    if (quotes == 0) {
      // No quote among the bytes: inside quotes none counts, outside every separator does.
      if (!inside) {
        for (uint64_t marks = separators; marks != 0; marks &= marks - 1) {
          const char* at = p + (__builtin_ctzll(marks) >> kBitsPerByteShift);
          quotes_of[known] = quotes_seen;
          ends[known++] = at;
          quotes_seen = 0;
          if (known == kMaxColumns) {
            pos_ = at + 1;
            inside_ = inside;
            known_ = known;
            quotes_seen_ = quotes_seen;
            return known > column;
          }
        }
      }
      p += kChunk;
      continue;
    }
    // The quotes and separators among the bytes, in the order of the bytes (the lowest bit set
    // belongs to the first byte).
    for (uint64_t marks = quotes | separators; marks != 0; marks &= marks - 1) {
      const uint64_t bit = marks & (~marks + 1);
      if ((bit & quotes) != 0) {
        inside = !inside;
        ++quotes_seen;
        continue;
      }
      if (inside) continue;
      const char* at = p + (__builtin_ctzll(bit) >> kBitsPerByteShift);
      quotes_of[known] = quotes_seen;
      ends[known++] = at;
      quotes_seen = 0;
      if (known == kMaxColumns) {
        pos_ = at + 1;
        inside_ = inside;
        known_ = known;
        quotes_seen_ = quotes_seen;
        return known > column;
      }
    }
    p += kChunk;
  }
  pos_ = p;
  inside_ = inside;
  known_ = known;
  quotes_seen_ = quotes_seen;
  return known > column;
}

void CColumnSpans::CopyOther(char* destination, int32_t width, int32_t column) {
  if (column < 0) return;
  if (column >= kMaxColumns) {
    ExtractCsvColumn(destination, width, text_, column);
    return;
  }
  if (column >= known_ && !Reach(column)) return;
  const char* p = column == 0 ? text_ : ends_[column - 1] + 1;
  const char* end = ends_[column];
  const int32_t quotes = quotes_[column];
  if (quotes == 2 && end - p >= 2 && p[0] == '"' && end[-1] == '"') {
    // A quoted value: the text between its quotes holds none.
    CopyPlain(destination, width, p + 1, end - 1);
    return;
  }
  if (quotes != 0) {
    int32_t copied = 0;
    for (; p < end && copied + 1 < width; ++p) {
      if (*p == '"') continue;
      destination[copied++] = *p;
      destination[copied] = '\0';
    }
    return;
  }
  CopyPlain(destination, width, p, end);
}

}  // namespace tnv
