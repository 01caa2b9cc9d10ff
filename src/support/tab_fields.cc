#include "support/tab_fields.h"

namespace tnv {

namespace {

// The walk of both members; unlimited when limited is false.
const char* Extract(char* out, int32_t width, bool limited, const char* text, int32_t index,
                    char separator) {
  int32_t field = 0;
  int32_t kept = 0;
  const char* place = nullptr;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == separator) {
      ++field;
      continue;
    }
    if (field != index) continue;
    if (place == nullptr) place = p;
    if (*p == '"') continue;
    ++kept;
    if (!limited || kept < width) {
      *out++ = *p;
      *out = '\0';
    }
  }
  return place;
}

}  // namespace

const char* ExtractTabFieldLimited(char* out, int32_t width, const char* text, int32_t index,
                                   char separator) {
  return Extract(out, width, true, text, index, separator);
}

const char* ExtractTabField(char* out, const char* text, int32_t index, char separator) {
  return Extract(out, 0, false, text, index, separator);
}

}  // namespace tnv
