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
  // Copies column `column` of the text into destination (width bytes).
  void Copy(char* destination, int32_t width, int32_t column);

 private:
  // Scans on until the end of column `column` is known; false when the text ends before it.
  bool Reach(int32_t column);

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

}  // namespace tnv

#endif  // TNV_FEEDS_COLUMN_SPANS_H_
