// tnv quote SYM... [--fields LIST] [--csv|--json]: function 1 refreshes the symbols, then
// functions 2 to 42 read the chosen fields, one call per cell.
#include <cstdio>

#include "tnv/cli_args.h"
#include "tnv/commands.h"
#include "tnv/library.h"
#include "tnv/quote_fields.h"
#include "tnv/table_output.h"

namespace tnvcli {

namespace {

constexpr char kUsage[] = "tnv quote SYMBOL... [--fields LIST] [--csv|--json]";
constexpr char kHelp[] =
    "Refreshes the quotes of the symbols through the library (function 1) and prints the\n"
    "chosen fields of each (functions 2 to 42) as a table.\n\n"
    "  --fields LIST  comma-separated field names or numbers 2-42, or all\n"
    "                 (default Name,LastPrice,Change,Open,DayHigh,DayLow,Volume,TradeDate,TradeTime)\n"
    "  --csv          print CSV instead of an aligned table\n"
    "  --json         print a JSON array of objects\n\n"
    "Fields: LastPrice 2, Change 3, DayHigh 4, DayLow 5, Open 6, Volume 7, TradeTime 8,\n"
    "TradeDate 9, Ask 10, AvgDailyVolume 11, Bid 12, MarketCap 13, EarningsPerShare 14, Name 15,\n"
    "PriceEarnings 16, PrevClose 17, YearHigh 18, YearLow 19, ExtraO1 20, ExtraS3 21,\n"
    "Currency 22, DividendPerShare 23, DividendPayDate 24, DividendYield 25, ExDividendDate 26,\n"
    "LocalH 27, BidSize 28, AskSize 29, LocalN 30, LocalO 31, LocalP 32, Ebitda 33,\n"
    "LastTradeSize 34, PriceSales 35, PriceBook 36, PegRatio 37, PriceEpsCurrentYear 38,\n"
    "PriceEpsNextYear 39, TickerTrend 40, TargetPrice1y 41, Exchange 42.\n\n"
    "Exit status: 0 all quoted, 1 a symbol has no quote, 2 bad arguments, 3 service unreachable.\n";

constexpr size_t kMaxSymbolLength = 11;

// A value as shown: without the line end that the library keeps at the end of the last
// column of a reply line, and without the blanks around the "-" of the day's range.
std::string WithoutLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  size_t start = text.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : text.substr(start);
}

}  // namespace

int RunQuote(const Words& words) {
  CliArgs args;
  std::string error;
  if (!args.Parse(words, {"fields"}, {"csv", "json"}, &error)) return UsageError("quote", error, kUsage);
  if (args.Has("help")) {
    printf("usage: %s\n\n%s", kUsage, kHelp);
    return kExitOk;
  }
  if (args.positional().empty()) return UsageError("quote", "no symbol given", kUsage);
  if (args.Has("csv") && args.Has("json")) return UsageError("quote", "choose --csv or --json", kUsage);
  std::vector<QuoteField> fields;
  if (!ParseFieldList(args.GetOr("fields", kDefaultFields), &fields, &error)) {
    return UsageError("quote", error, kUsage);
  }
  std::string list;
  for (const std::string& symbol : args.positional()) {
    if (symbol.empty() || symbol.size() > kMaxSymbolLength ||
        symbol.find_first_of(" \t\r\n+,;") != std::string::npos) {
      return UsageError("quote", "\"" + symbol + "\" is not a symbol of 1 to 11 characters", kUsage);
    }
    list += (list.empty() ? "" : ",") + symbol;
  }

  Call(1, list);
  Row header = {"Symbol"};
  for (const QuoteField& f : fields) header.push_back(f.name);
  std::vector<Row> rows;
  std::vector<std::string> unknown;
  for (const std::string& symbol : args.positional()) {
    std::string last = WithoutLineEnd(Call(2, symbol).text);
    if (last.empty() || last == "N/A") unknown.push_back(symbol);
    Row row = {symbol};
    for (const QuoteField& f : fields) row.push_back(WithoutLineEnd(Call(f.number, symbol).text));
    rows.push_back(row);
  }
  // The last message stays once any connection failed (the settings service, say): it
  // explains the outcome only when no quote came at all.
  if (unknown.size() == args.positional().size() && LastMessage() == kUnreachable) {
    fprintf(stderr, "tnv quote: %s\n", kUnreachable);
    return kExitUnreachable;
  }
  PrintTable(header, rows, args.Has("csv")    ? TableFormat::kCsv
                           : args.Has("json") ? TableFormat::kJson
                                              : TableFormat::kAligned);
  for (const std::string& symbol : unknown) {
    fprintf(stderr, "tnv quote: no quote for %s (unknown symbol?)\n", symbol.c_str());
  }
  return unknown.empty() ? kExitOk : kExitFailure;
}

}  // namespace tnvcli
