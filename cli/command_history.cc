// tnv history SYMBOL FROM TO [--row R --col C]: one cell of the historical-prices table
// (function 1022), or the whole table, cell by cell. With --dividends, --splits or --interval
// week|month, the table of that series, which the library does not ask for: straight from the
// historical-prices service at the library's address for it (URLHISTORY).
#include <httplib.h>

#include <cstdio>
#include <memory>
#include <sstream>

#include "wire/history_service.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/library.h"
#include "cli/table_output.h"
#include "server/text/percent_encoded.h"

namespace tnvcli {

namespace {

constexpr char kFooter[] =
    "With --row and --col, prints one cell of the CSV table (function 1022), else the whole\n"
    "table as far as the library addresses it (254 days). Row 1 is the header line\n"
    "Date,Open,High,Low,Close,Volume,Adj Close.\n"
    "--dividends (Date,Dividends), --splits (Date,Stock Splits, as 4:1) and --interval\n"
    "week|month (the same columns as the daily table, one bar a week or a month) print the\n"
    "whole table from the history service at URLHISTORY (tnv serve by default).\n\n"
    "Exit status: 0 done, 1 no history for the symbol, 2 bad arguments, 3 service unreachable.";

// The daily table's columns, Date through Adj Close; this is the limit for --col and the number of
// cells read per row.
constexpr int kColumns = 7;
// The last row read; row 1 is the header, so a whole table has at most 254 data rows. The value
// still fits the single byte that Cell sends.
constexpr int kMaxRow = 255;
// A history request may wait for its download up to 30 s at the server.
constexpr int kSeriesTimeoutS = 40;

// "2026-12-11" or "20261211" as the eight characters YYYYMMDD.
bool DayText(const std::string& text, std::string* out) {
  // "2026-12-11" becomes "20261211" by dropping the dashes; an eight-character text is kept as
  // given, and both forms go through the digit check below.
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
  // Month must be 1-12 and day 1-31; the year may be any four digits.
  long month = (digits[4] - '0') * 10 + (digits[5] - '0');
  long day = (digits[6] - '0') * 10 + (digits[7] - '0');
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  *out = digits;
  return true;
}

// Builds the buffer for function 1022: the 16 digits of FROM then TO, a NUL, then row and column
// as single bytes. For example, row 2, column 5 appends the bytes 2 and 5 after the NUL. Returns
// the call's text for that one cell.
std::string Cell(const std::string& symbol, const std::string& dates, int row, int col) {
  std::string buffer = dates;
  buffer += '\0';
  buffer += static_cast<char>(row);
  buffer += static_cast<char>(col);
  return Call(1022, symbol, buffer).text;
}

// Strips every trailing CR and LF, so that a cell compares equal to "Date" or prints on one line
// whatever line end the call leaves.
std::string WithoutLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  return text;
}

// The end-of-table test for the whole-table loop: only a 10-character YYYY-MM-DD text that DayText
// accepts counts as a row, so an empty cell or eight bare digits stops the loop.
bool LooksLikeDay(const std::string& text) {
  std::string ignored;
  return text.size() == 10 && DayText(text, &ignored);
}

// Bound to the history options by CLI11; row and col stay 0 unless --row and --col are given,
// which Run learns through one_cell.
struct HistoryArgs {
  std::string symbol;
  std::string from;
  std::string to;
  int row = 0;
  int col = 0;
  bool csv = false;
  bool dividends = false;
  bool splits = false;
  std::string interval;  // "", "day", "week" or "month"
};

// The rows of a CSV text without quoted cells, as the history service writes it.
std::vector<Row> CsvRows(const std::string& text) {
  // Splits the text into lines and then at commas, dropping a trailing CR and skipping blank
  // lines. getline drops a trailing empty cell ("a,b," gives two cells), which RunSeries makes up
  // for by resizing each row to the header.
  std::vector<Row> rows;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    Row row;
    std::istringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, ',')) row.push_back(cell);
    rows.push_back(row);
  }
  return rows;
}

// The table of series (a g= letter) from the history service, printed whole.
int RunSeries(const HistoryArgs& args, char series, const std::string& from, const std::string& to) {
  // Reads the library's setting for the history address through function -9; an empty value or the
  // registry error text falls back to the built-in default address.
  std::string address = Call(-9, tnv::kHistoryAddressName).text;
  if (address.empty() || address == "Err: registry") address = tnv::kDefaultHistoryAddress;
  if (address.rfind("http://", 0) != 0) {
    fprintf(stderr, "tnv history: %s is %s; this table is read from an http:// address only\n",
            tnv::kHistoryAddressName, address.c_str());
    return kExitFailure;
  }
  size_t path_at = address.find('/', 7);
  std::string origin = address.substr(0, path_at);
  std::string prefix = path_at == std::string::npos ? "" : address.substr(path_at);
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  // a, b and c are FROM's month, day and year; d, e and f are TO's; g is the series letter. For
  // example, FROM 20260105 gives a=01&b=05&c=2026. The symbol is percent-encoded.
  std::string target = prefix + "/table.csv?g=" + std::string(1, series) + "&ignore=.csv&a=" +
                       from.substr(4, 2) + "&b=" + from.substr(6, 2) + "&c=" + from.substr(0, 4) +
                       "&d=" + to.substr(4, 2) + "&e=" + to.substr(6, 2) + "&f=" + to.substr(0, 4) +
                       "&s=" + textform::PercentEncoded(args.symbol);
  httplib::Client client(origin);
  client.set_connection_timeout(10);
  // The read timeout is set above the server's 30 s download wait, so a slow download is not taken
  // for an unreachable service.
  client.set_read_timeout(kSeriesTimeoutS);
  httplib::Result reply = client.Get(target);
  // No reply at all (refused or timed out) gives exit 3, unlike a reply with an error status,
  // which gives exit 1.
  if (!reply) {
    fprintf(stderr, "tnv history: %s\n", kUnreachable);
    return kExitUnreachable;
  }
  if (reply->status != 200) {
    std::string reason = reply->body;
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
    fprintf(stderr, "tnv history: no history for %s: %s\n", args.symbol.c_str(), reason.c_str());
    return kExitFailure;
  }
  std::vector<Row> rows = CsvRows(reply->body);
  // A first row whose first cell is not "Date" means the body is not a table, for example an error
  // page sent with status 200.
  if (rows.empty() || rows[0].empty() || rows[0][0] != "Date") {
    fprintf(stderr, "tnv history: no history for %s: not a table\n", args.symbol.c_str());
    return kExitFailure;
  }
  Row header = rows[0];
  rows.erase(rows.begin());
  // Pads or cuts each row to the header's width, so PrintTable gets rows of equal length.
  for (Row& row : rows) row.resize(header.size());
  PrintTable(header, rows, args.csv ? TableFormat::kCsv : TableFormat::kAligned);
  return kExitOk;
}

// Checks all arguments first, throwing UsageError before any call is made. It then either hands a
// series to RunSeries or reads the daily table through function 1022, one cell per call.
int Run(const HistoryArgs& args, bool one_cell) {
  std::string from, to;
  if (args.symbol.empty()) throw UsageError("empty symbol");
  if (!DayText(args.from, &from) || !DayText(args.to, &to)) {
    throw UsageError("FROM and TO must be days YYYY-MM-DD");
  }
  const std::string& symbol = args.symbol;
  std::string dates = from + to;
  // Adds the three choices as integers, so any two together is a usage error. --interval day
  // counts as a choice too, and then falls through to the daily table.
  if (args.dividends + args.splits + !args.interval.empty() > 1) {
    throw UsageError("--dividends, --splits and --interval exclude each other");
  }
  if (one_cell && (args.dividends || args.splits || !args.interval.empty())) {
    throw UsageError("--row and --col address the daily table only");
  }
  if (args.dividends) return RunSeries(args, tnv::kDividendSeries, from, to);
  if (args.splits) return RunSeries(args, tnv::kSplitSeries, from, to);
  if (args.interval == "week") return RunSeries(args, tnv::kWeeklySeries, from, to);
  if (args.interval == "month") return RunSeries(args, tnv::kMonthlySeries, from, to);

  // The header cell tells a table from an error page or a failed fetch; the later cells of
  // the same range come from the library's page cache.
  std::string first = WithoutLineEnd(Cell(symbol, dates, 1, 1));
  // The first cell must be "Date". Anything else is either no text (a failed or empty fetch) or an
  // error text, which is printed as the reason.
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
  // CLI11 has range-checked row and col, so each fits the single byte that Cell sends.
  if (one_cell) {
    printf("%s\n", WithoutLineEnd(Cell(symbol, dates, args.row, args.col)).c_str());
    return kExitOk;
  }
  Row header;
  for (int c = 1; c <= kColumns; ++c) header.push_back(WithoutLineEnd(Cell(symbol, dates, 1, c)));
  std::vector<Row> rows;
  // Reads rows 2 to kMaxRow and stops at the first row whose date cell is not a day. Each of the
  // seven cells is a separate 1022 call, served from the page cache after the first.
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
  // Each option needs the other, so CLI11 refuses --row without --col and --col without --row.
  row->needs(col);
  col->needs(row);
  history->add_flag("--csv", args->csv, "print the table as CSV");
  history->add_flag("--dividends", args->dividends, "the dividends paid in the range");
  history->add_flag("--splits", args->splits, "the stock splits in the range");
  history->add_option("--interval", args->interval, "bars of a day (the default), week or month")
      ->check(CLI::IsMember({"day", "week", "month"}));
  // Only --row is tested for one cell versus the whole table; because of the needs rule above,
  // --col was then given too.
  return {history, [args, row]() { return Run(*args, row->count() != 0); }};
}

}  // namespace tnvcli
