// Field extraction from TAB-separated texts such as the settings reply.
//
// Fields are numbered from 0 and separated by one separator character; the double quote is
// dropped wherever it occurs and has no quoting meaning. The whole text is always scanned.
// out is not cleared first: an empty or absent field writes nothing, and a shorter field
// leaves the bytes behind its terminator as they were.
#ifndef TNV_SUPPORT_TAB_FIELDS_H_
#define TNV_SUPPORT_TAB_FIELDS_H_

#include <cstdint>

namespace tnv {

// Copies field `index` of text into out, at most width - 1 characters and a NUL behind each.
// Returns where in text the field begins, or null when the field was not met.
const char* ExtractTabFieldLimited(char* out, int32_t width, const char* text, int32_t index,
                                   char separator);

// The same without a width limit: out must hold the whole field and its NUL.
const char* ExtractTabField(char* out, const char* text, int32_t index, char separator);

}  // namespace tnv

#endif  // TNV_SUPPORT_TAB_FIELDS_H_
