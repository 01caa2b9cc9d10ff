// Prints rows of texts as an aligned table, as CSV or as JSON objects.
#ifndef TNV_TOOLS_TNV_TABLE_OUTPUT_H_
#define TNV_TOOLS_TNV_TABLE_OUTPUT_H_

#include <string>
#include <vector>

namespace tnvcli {

enum class TableFormat { kAligned, kCsv, kJson };

using Row = std::vector<std::string>;

// header names the columns; every row has as many cells.
void PrintTable(const Row& header, const std::vector<Row>& rows, TableFormat format);

}  // namespace tnvcli

#endif  // TNV_TOOLS_TNV_TABLE_OUTPUT_H_
