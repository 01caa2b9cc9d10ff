#include "feeds/column_spans.h"

#include "support/csv_columns.h"

namespace tnv {

void CColumnSpans::Reset(const char* text) {
  text_ = text;
  pos_ = text;
  inside_ = false;
  ended_ = false;
  known_ = 0;
}

bool CColumnSpans::Reach(int32_t column) {
  while (known_ <= column) {
    if (ended_) return false;
    const char* p = pos_;
    for (;; ++p) {
      const char ch = *p;
      if (ch == '\0') {
        ended_ = true;
        break;
      }
      if (ch == '"') {
        inside_ = !inside_;
      } else if (!inside_ && (ch == ',' || ch == '\n')) {
        break;
      }
    }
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
  int32_t copied = 0;
  for (; p < end && copied + 1 < width; ++p) {
    if (*p == '"') continue;
    destination[copied++] = *p;
    destination[copied] = '\0';
  }
}

}  // namespace tnv
