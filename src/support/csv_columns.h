// Column extraction from the CSV replies of the quote services.
//
// A CSV text, as read here: commas and LF characters outside double quotes end a column; a
// double quote switches between outside and inside quotes and is never part of a value; CR is
// an ordinary character. Columns are counted from the first character of the text on, across
// LF characters, to the end of the text.
//
// A tag list is a text of tags (a lower-case letter, or a lower-case letter and one digit)
// written one after another; every lower-case letter in it starts a new column.
#ifndef TNV_SUPPORT_CSV_COLUMNS_H_
#define TNV_SUPPORT_CSV_COLUMNS_H_

#include <cstdint>

namespace tnv {

// The column of tag in tag_list (the number of lower-case letters before its first match),
// or -1 when the list does not hold it. A one-letter tag matches the first occurrence of its
// letter, also where that occurrence begins a two-character tag.
int32_t TagColumn(const char* tag_list, const char* tag);

// Copies column `column` of text into destination, which has room for width bytes: at most
// width - 1 characters, always followed by a NUL. A column that is empty, or holds nothing but
// double quotes, writes nothing: destination keeps its text.
void ExtractCsvColumn(char* destination, int32_t width, const char* text, int32_t column);

// ExtractCsvColumn of the column of tag in tag_list; nothing when the list lacks the tag.
void ExtractTaggedField(char* destination, int32_t width, const char* tag, const char* tag_list,
                        const char* text);

}  // namespace tnv

#endif  // TNV_SUPPORT_CSV_COLUMNS_H_
