// tnv history SYMBOL FROM TO [--row R --col C]: one cell of the historical-prices table
// (function 1022), or the whole table, cell by cell.
#include <cstdio>

#include "tnv/cli_args.h"
#include "tnv/commands.h"
#include "tnv/library.h"
#include "tnv/table_output.h"

namespace tnvcli {

namespace {

constexpr char kUsage[] = "tnv history SYMBOL FROM TO [--row R --col C] [--csv]";
constexpr char kHelp[] =
    "FROM and TO are days YYYY-MM-DD (or YYYYMMDD). With --row and --col, prints one cell of\n"
    "the CSV table (row 1 is the header line Date,Open,High,Low,Close,Volume,Adj Close; rows\n"
    "1-255, columns 1-7), else the whole table as far as the library addresses it (254 days).\n\n"
    "Exit status: 0 done, 1 no history for the symbol, 2 bad arguments, 3 service unreachable.\n";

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

}  // namespace

int RunHistory(const Words& words) {
  CliArgs args;
  std::string error;
  if (!args.Parse(words, {"row", "col"}, {"csv"}, &error)) return UsageError("history", error, kUsage);
  if (args.Has("help")) {
    printf("usage: %s\n\n%s", kUsage, kHelp);
    return kExitOk;
  }
  const Words& p = args.positional();
  if (p.size() != 3) return UsageError("history", "expected SYMBOL FROM TO", kUsage);
  std::string from, to;
  if (p[0].empty() || p[0].find('\0') != std::string::npos) {
    return UsageError("history", "empty symbol", kUsage);
  }
  if (!DayText(p[1], &from) || !DayText(p[2], &to)) {
    return UsageError("history", "FROM and TO must be days YYYY-MM-DD", kUsage);
  }
  if (args.Has("row") != args.Has("col")) return UsageError("history", "give both --row and --col", kUsage);
  std::string dates = from + to;
  long row = 0, col = 0;
  if (args.Has("row") &&
      (!ParseInt(args.Get("row"), 1, kMaxRow, &row) || !ParseInt(args.Get("col"), 1, kColumns, &col))) {
    return UsageError("history", "--row takes 1 to 255 and --col 1 to 7", kUsage);
  }

  // The header cell tells a table from an error page or a failed fetch; the later cells of
  // the same range come from the library's page cache.
  std::string first = WithoutLineEnd(Cell(p[0], dates, 1, 1));
  if (first != "Date") {
    // Nothing extracted: the fetch failed, or gave an empty page.
    if (first.empty() && LastMessage() == kUnreachable) {
      fprintf(stderr, "tnv history: %s\n", kUnreachable);
      return kExitUnreachable;
    }
    fprintf(stderr, "tnv history: no history for %s%s%s\n", p[0].c_str(), first.empty() ? "" : ": ",
            first.c_str());
    return kExitFailure;
  }
  if (args.Has("row")) {
    printf("%s\n", WithoutLineEnd(Cell(p[0], dates, static_cast<int>(row), static_cast<int>(col))).c_str());
    return kExitOk;
  }
  Row header;
  for (int c = 1; c <= kColumns; ++c) header.push_back(WithoutLineEnd(Cell(p[0], dates, 1, c)));
  std::vector<Row> rows;
  for (int r = 2; r <= kMaxRow; ++r) {
    std::string day = WithoutLineEnd(Cell(p[0], dates, r, 1));
    if (!LooksLikeDay(day)) break;
    Row row = {day};
    for (int c = 2; c <= kColumns; ++c) row.push_back(WithoutLineEnd(Cell(p[0], dates, r, c)));
    rows.push_back(row);
  }
  PrintTable(header, rows, args.Has("csv") ? TableFormat::kCsv : TableFormat::kAligned);
  return kExitOk;
}

}  // namespace tnvcli
