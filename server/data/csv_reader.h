// Reads the lines of a plain CSV data file: commas between fields, double quotes around a
// field that holds a comma or a quote, a doubled quote inside quotes for one quote.
#ifndef TNV_SERVER_DATA_CSV_READER_H_
#define TNV_SERVER_DATA_CSV_READER_H_

#include <string>
#include <vector>

namespace serve {

// Splits one line (without its line end) into fields. False, with a reason, for a quote that
// is never closed or a quote that stands inside an unquoted field.
bool SplitCsvLine(const std::string& line, std::vector<std::string>* fields, std::string* error);

// The lines of a file's text: LF or CR LF ends a line; a last line without an end counts.
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace serve

#endif  // TNV_SERVER_DATA_CSV_READER_H_
