#include "support/csv_columns.h"

namespace tnv {

namespace {

bool IsLowerLetter(char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

int32_t TagColumn(const char* tag_list, const char* tag) {
  int32_t count = -1;
  for (const char* p = tag_list; *p != '\0'; ++p) {
    if (IsLowerLetter(*p)) ++count;
    if (*p == tag[0] && (tag[1] == '\0' || tag[1] == p[1])) return count;
  }
  return -1;
}

void ExtractCsvColumn(char* destination, int32_t width, const char* text, int32_t column) {
  int32_t current = 0;
  bool inside = false;
  int32_t copied = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    const char ch = *p;
    if (ch == '"') inside = !inside;
    if (!inside && (ch == ',' || ch == '\n')) {
      // Columns only grow: once past the wanted one nothing more can be written.
      if (++current > column) return;
      continue;
    }
    if (current == column && ch != '"') {
      ++copied;
      if (copied < width) {
        destination[copied - 1] = ch;
        destination[copied] = '\0';
      }
    }
  }
}

void ExtractTaggedField(char* destination, int32_t width, const char* tag, const char* tag_list,
                        const char* text) {
  const int32_t column = TagColumn(tag_list, tag);
  if (column >= 0) ExtractCsvColumn(destination, width, text, column);
}

}  // namespace tnv
