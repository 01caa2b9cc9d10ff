// Rows of texts as an aligned table, as CSV or as JSON objects.
#ifndef TNV_CLI_TABLE_OUTPUT_H_
#define TNV_CLI_TABLE_OUTPUT_H_

#include <string>
#include <vector>

namespace tnvcli {

enum class TableFormat { kAligned, kCsv, kJson };

using Row = std::vector<std::string>;

// header names the columns; every row has as many cells. The cells are the library's bytes;
// JSON reads each byte as Latin-1 (a name with the byte 0xE9 shows "é"), so that the output is
// UTF-8 whatever a quote service sent.
std::string FormatTable(const Row& header, const std::vector<Row>& rows, TableFormat format);

// FormatTable on stdout.
void PrintTable(const Row& header, const std::vector<Row>& rows, TableFormat format);

}  // namespace tnvcli

#endif  // TNV_CLI_TABLE_OUTPUT_H_
