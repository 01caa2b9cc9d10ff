// The columns of a CSV text, found by one forward scan that stops as soon as the wanted
// column is known, so that copying many columns of one line costs one pass over them. The scan
// finds the commas, LFs and double quotes of sixteen bytes at once (SSE2; eight in a word
// elsewhere) and then steps from one to the next.
//
// Copy gives exactly the result of ExtractCsvColumn (support/csv_columns.h) on the same text:
// the same column split (commas and LF outside double quotes, counted on across line ends),
// quotes dropped, at most width - 1 characters and a NUL, nothing written for an empty column.
#ifndef TNV_FEEDS_COLUMN_SPANS_H_
#define TNV_FEEDS_COLUMN_SPANS_H_

#include <cstdint>
#include <cstddef>
#include <cstring>

namespace tnv {

class CColumnSpans {
 public:
  // Columns that are tracked; a higher index falls back to a plain extraction.
  static constexpr int32_t kMaxColumns = 128;

  // Starts over on text, which must stay valid while Copy is used.
  void Reset(const char* text);
  // The same, with end pointing at the text's terminating NUL (for a caller that knows it, so
  // that each start does not measure the rest of the text again).
  void Reset(const char* text, const char* end);
  // Scans on until the end of column `column` is known (at most the tracked columns); false
  // when the text ends before it. Copy scans on by itself: a caller that knows the last column
  // it will copy may scan to it once, ahead of the copies.
  bool Reach(int32_t column);
  // Copies column `column` of the text into destination (width bytes).
  void Copy(char* destination, int32_t width, int32_t column) {
    if (column >= 0 && column < known_ && quotes_[column] == 0) {
      CopyPlain(destination, width, column == 0 ? text_ : ends_[column - 1] + 1, ends_[column]);
    } else {
      CopyOther(destination, width, column);
    }
  }

 private:
  // Copies the bytes from begin up to end (a column without quotes), at most width - 1 of
  // them and a NUL; nothing for none.
  static void CopyPlain(char* destination, int32_t width, const char* begin, const char* end);
  // Copy of a column that is not yet known, holds quotes or is not tracked.
  void CopyOther(char* destination, int32_t width, int32_t column);

  const char* text_ = "";
  const char* end_ = text_;  // the text's NUL
  const char* pos_ = "";     // where the scan goes on
  bool inside_ = false;      // inside double quotes at pos_
  bool ended_ = false;       // the scan has met the end of the text
  int32_t known_ = 0;        // columns 0 .. known_ - 1 have their end in ends_
  int32_t quotes_seen_ = 0;  // the double quotes of column known_ before pos_
  const char* ends_[kMaxColumns] = {};  // the separator (or the NUL) that ends each column
  int32_t quotes_[kMaxColumns] = {};    // the double quotes in each column
};

inline void CColumnSpans::CopyPlain(char* destination, int32_t width, const char* begin,
                                    const char* end) {
  const ptrdiff_t length = end - begin;
  const ptrdiff_t n = length < width - 1 ? length : width - 1;
  if (n <= 0) return;
  // Two overlapping pieces of a fixed size cover a short value, without a call.
  if (n >= 8 && n <= 16) {
    memcpy(destination, begin, 8);
    memcpy(destination + n - 8, begin + n - 8, 8);
  } else if (n >= 4 && n < 8) {
    memcpy(destination, begin, 4);
    memcpy(destination + n - 4, begin + n - 4, 4);
  } else if (n < 4) {
    destination[0] = begin[0];
    destination[n / 2] = begin[n / 2];
    destination[n - 1] = begin[n - 1];
  } else {
    memcpy(destination, begin, static_cast<size_t>(n));
  }
  destination[n] = '\0';
}

}  // namespace tnv

#endif  // TNV_FEEDS_COLUMN_SPANS_H_
