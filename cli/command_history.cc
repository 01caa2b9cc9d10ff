// tnv history SYMBOL FROM TO [--row R --col C]: one cell of the historical-prices table
// (function 1022), or the whole table, cell by cell.
#include <cstdio>
#include <memory>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/library.h"
#include "cli/table_output.h"

namespace tnvcli {

namespace {

constexpr char kFooter[] =
    "With --row and --col, prints one cell of the CSV table (function 1022), else the whole\n"
    "table as far as the library addresses it (254 days). Row 1 is the header line\n"
    "Date,Open,High,Low,Close,Volume,Adj Close.\n\n"
    "Exit status: 0 done, 1 no history for the symbol, 2 bad arguments, 3 service unreachable.";

constexpr int kColumns = 7;
constexpr int kMaxRow = 255;

// "2026-12-11" or "20261211" as the eight characters YYYYMMDD.
bool DayText(const std::string& text, std::string* out) {
  std::string digits;
  if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
    digits = text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2);
  } else if (text.size() == 8) {
    digits = text;
  } else {
    return false;
  }
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  long month = (digits[4] - '0') * 10 + (digits[5] - '0');
  long day = (digits[6] - '0') * 10 + (digits[7] - '0');
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  *out = digits;
  return true;
}

std::string Cell(const std::string& symbol, const std::string& dates, int row, int col) {
  std::string buffer = dates;
  buffer += '\0';
  buffer += static_cast<char>(row);
  buffer += static_cast<char>(col);
  return Call(1022, symbol, buffer).text;
}

std::string WithoutLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  return text;
}

bool LooksLikeDay(const std::string& text) {
  std::string ignored;
  return text.size() == 10 && DayText(text, &ignored);
}

struct HistoryArgs {
  std::string symbol;
  std::string from;
  std::string to;
  int row = 0;
  int col = 0;
  bool csv = false;
};

int Run(const HistoryArgs& args, bool one_cell) {
  std::string from, to;
  if (args.symbol.empty()) throw UsageError("empty symbol");
  if (!DayText(args.from, &from) || !DayText(args.to, &to)) {
    throw UsageError("FROM and TO must be days YYYY-MM-DD");
  }
  const std::string& symbol = args.symbol;
  std::string dates = from + to;

  // The header cell tells a table from an error page or a failed fetch; the later cells of
  // the same range come from the library's page cache.
  std::string first = WithoutLineEnd(Cell(symbol, dates, 1, 1));
  if (first != "Date") {
    // Nothing extracted: the fetch failed, or gave an empty page.
    if (first.empty() && LastMessage() == kUnreachable) {
      fprintf(stderr, "tnv history: %s\n", kUnreachable);
      return kExitUnreachable;
    }
    fprintf(stderr, "tnv history: no history for %s%s%s\n", symbol.c_str(),
            first.empty() ? "" : ": ", first.c_str());
    return kExitFailure;
  }
  if (one_cell) {
    printf("%s\n", WithoutLineEnd(Cell(symbol, dates, args.row, args.col)).c_str());
    return kExitOk;
  }
  Row header;
  for (int c = 1; c <= kColumns; ++c) header.push_back(WithoutLineEnd(Cell(symbol, dates, 1, c)));
  std::vector<Row> rows;
  for (int r = 2; r <= kMaxRow; ++r) {
    std::string day = WithoutLineEnd(Cell(symbol, dates, r, 1));
    if (!LooksLikeDay(day)) break;
    Row row = {day};
    for (int c = 2; c <= kColumns; ++c) row.push_back(WithoutLineEnd(Cell(symbol, dates, r, c)));
    rows.push_back(row);
  }
  PrintTable(header, rows, args.csv ? TableFormat::kCsv : TableFormat::kAligned);
  return kExitOk;
}

}  // namespace

Command AddHistoryCommand(CLI::App* tnv) {
  auto args = std::make_shared<HistoryArgs>();
  CLI::App* history = tnv->add_subcommand("history", "historical prices");
  history->footer(kFooter);
  history->add_option("SYMBOL", args->symbol, "the symbol")->required();
  history->add_option("FROM", args->from, "the first day, YYYY-MM-DD (or YYYYMMDD)")->required();
  history->add_option("TO", args->to, "the last day, YYYY-MM-DD (or YYYYMMDD)")->required();
  CLI::Option* row = history->add_option("--row", args->row, "the cell's row, 1-255")
                         ->check(CLI::Range(1, kMaxRow).description(""));
  CLI::Option* col = history->add_option("--col", args->col, "the cell's column, 1-7")
                         ->check(CLI::Range(1, kColumns).description(""));
  row->needs(col);
  col->needs(row);
  history->add_flag("--csv", args->csv, "print the table as CSV");
  return {history, [args, row]() { return Run(*args, row->count() != 0); }};
}

}  // namespace tnvcli
