// tnv quote SYM... [--fields LIST] [--csv|--json]: function 1 refreshes the symbols, then
// functions 2 to 42 read the chosen fields, one call per cell. With --status it prints instead
// what the quote server knows of each symbol (tnv serve's /symbol-status page, read with the
// page function 1020), without a refresh.
#include <cctype>
#include <cstdio>
#include <memory>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/library.h"
#include "cli/quote_fields.h"
#include "cli/table_output.h"
#include "wire/scrambler.h"
#include "server/text/percent_encoded.h"

namespace tnvcli {

namespace {

// The field list and the exit statuses, below the options in the help.
std::string Footer() {
  std::string text =
      "Refreshes the quotes of the symbols through the library (function 1) and prints the\n"
      "chosen fields of each (functions 2 to 42).\n\nFields:";
  size_t line = text.size();
  for (const QuoteField& f : AllQuoteFields()) {
    std::string item = " " + std::string(f.name) + " " + std::to_string(f.number) +
                       (f.number == AllQuoteFields().back().number ? "." : ",");
    if (line + item.size() > 90) {
      text += "\n";
      line = 0;
      item.erase(0, 1);
    }
    text += item;
    line += item.size();
  }
  return text +
         "\n\nA symbol without a quote is named on stderr with the reason the quote server gives\n"
         "(tnv serve's /reason page, read with function 1020), e.g. \"no quote for MSFT: yahoo:\n"
         "Could not resolve host: query1.finance.yahoo.com (retrying in 14 s)\".\n\n"
         "--status prints, without a refresh, what tnv serve knows of each symbol (its\n"
         "/symbol-status page): the source of its value (file or a service), the value's age in\n"
         "seconds, whether it is stale, and the last error; exit status 0 when every symbol has a\n"
         "value, 1 otherwise.\n\n"
         "Exit status: 0 all quoted, 1 a symbol has no quote, 2 bad arguments, "
         "3 service unreachable.";
}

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

// "A,B" and the like would name several symbols, or none, in the refresh's list.
std::string CheckSymbol(const std::string& symbol) {
  if (symbol.empty() || symbol.size() > kMaxSymbolLength ||
      symbol.find_first_of(" \t\r\n+,;") != std::string::npos) {
    return "\"" + symbol + "\" is not a symbol of 1 to 11 characters";
  }
  return "";
}

// The address of the quote server that the library asks: the scheme, host and port of the
// stored quote-service URL; empty when none is stored.
std::string QuoteServer() {
  CallResult stored = Call(-9, "0x35f0");
  if (stored.text.empty() || stored.text == "Err: registry") return "";
  std::vector<char> url(stored.text.size() / 2 + 2, '\0');
  tnv::Unscramble(url.data(), stored.text.c_str(), static_cast<uint32_t>(url.size() - 1));
  std::string text = url.data();
  size_t scheme = text.find("://");
  if (scheme == std::string::npos) return "";
  return text.substr(0, text.find_first_of("/?", scheme + 3));
}

// Why the quote server has no value for symbol, from its /reason page (tnv serve) through the
// library's page function; empty when it gives no reason (another kind of server, say).
std::string ServerReason(const std::string& server, const std::string& symbol) {
  if (server.empty()) return "";
  const std::string search = std::string("1id=\"tnv-reason\"") + '\0' + '\0';
  std::string reason = WithoutLineEnd(Call(1020, server + "/reason?s=" + textform::PercentEncoded(symbol), search).text);
  return reason == "N/A" || reason == "n/a" || reason == "has a value" ? "" : reason;
}

std::string CheckFieldList(const std::string& list) {
  std::vector<QuoteField> fields;
  std::string error;
  return ParseFieldList(list, &fields, &error) ? "" : error;
}

struct QuoteArgs {
  std::vector<std::string> symbols;
  std::string fields = kDefaultFields;
  bool csv = false;
  bool json = false;
  bool status = false;
};

TableFormat FormatOf(const QuoteArgs& args) {
  return args.csv ? TableFormat::kCsv : args.json ? TableFormat::kJson : TableFormat::kAligned;
}

// The items of tnv serve's /symbol-status page for symbol, in the order of kStatusItems; each
// is "n/a" when the page could not be read and "N/A" when it lacks the item.
constexpr const char* kStatusItems[] = {"source", "age", "stale", "error"};

std::vector<std::string> SymbolStatus(const std::string& server, const std::string& symbol) {
  std::vector<std::string> items;
  const std::string url = server + "/symbol-status?s=" + textform::PercentEncoded(symbol);
  for (const char* id : kStatusItems) {
    const std::string search = std::string("1id=\"tnv-") + id + "\"" + '\0' + '\0';
    items.push_back(WithoutLineEnd(Call(1020, url, search).text));
  }
  return items;
}

int RunStatus(const QuoteArgs& args) {
  std::string server = QuoteServer();
  if (server.empty()) {
    fprintf(stderr, "tnv quote: no quote server is set (0x35f0 holds no http:// URL)\n");
    return kExitFailure;
  }
  Row header = {"Symbol", "Source", "Age", "Stale", "Error"};
  std::vector<Row> rows;
  std::vector<std::string> without;
  for (const std::string& symbol : args.symbols) {
    std::vector<std::string> items = SymbolStatus(server, symbol);
    if (items[0] == "n/a") {
      fprintf(stderr, "tnv quote: %s (%s)\n", kUnreachable, server.c_str());
      return kExitUnreachable;
    }
    if (items[0] == "N/A") {
      fprintf(stderr, "tnv quote: the quote server at %s gives no status of symbols\n", server.c_str());
      return kExitFailure;
    }
    if (items[0].empty()) without.push_back(symbol);
    items[2] = items[2] == "1" ? "yes" : items[2] == "0" ? "no" : items[2];
    Row row = {symbol};
    row.insert(row.end(), items.begin(), items.end());
    rows.push_back(row);
  }
  PrintTable(header, rows, FormatOf(args));
  return without.empty() ? kExitOk : kExitFailure;
}

int Run(const QuoteArgs& args) {
  if (args.symbols.empty()) throw UsageError("no symbol given");
  if (args.status) return RunStatus(args);
  std::vector<QuoteField> fields;
  std::string error;
  if (!ParseFieldList(args.fields, &fields, &error)) throw UsageError(error);
  std::string list;
  for (const std::string& symbol : args.symbols) list += (list.empty() ? "" : ",") + symbol;

  Call(1, list);
  Row header = {"Symbol"};
  for (const QuoteField& f : fields) header.push_back(f.name);
  std::vector<Row> rows;
  std::vector<std::string> unknown;
  for (const std::string& symbol : args.symbols) {
    std::string last = WithoutLineEnd(Call(2, symbol).text);
    if (last.empty() || last == "N/A") unknown.push_back(symbol);
    Row row = {symbol};
    for (const QuoteField& f : fields) row.push_back(WithoutLineEnd(Call(f.number, symbol).text));
    rows.push_back(row);
  }
  // The last message stays once any connection failed (the settings service, say): it
  // explains the outcome only when no quote came at all.
  if (unknown.size() == args.symbols.size() && LastMessage() == kUnreachable) {
    fprintf(stderr, "tnv quote: %s\n", kUnreachable);
    return kExitUnreachable;
  }
  PrintTable(header, rows, FormatOf(args));
  std::string server = unknown.empty() ? "" : QuoteServer();
  for (const std::string& symbol : unknown) {
    std::string reason = ServerReason(server, symbol);
    if (reason.empty()) {
      fprintf(stderr, "tnv quote: no quote for %s (the quote server gave no reason)\n", symbol.c_str());
    } else {
      fprintf(stderr, "tnv quote: no quote for %s: %s\n", symbol.c_str(), reason.c_str());
    }
  }
  return unknown.empty() ? kExitOk : kExitFailure;
}

}  // namespace

Command AddQuoteCommand(CLI::App* tnv) {
  auto args = std::make_shared<QuoteArgs>();
  CLI::App* quote = tnv->add_subcommand("quote", "refresh and print quotes");
  quote->footer(Footer());
  quote->add_option("SYMBOL", args->symbols, "the symbols, of 1 to 11 characters each")
      ->check(CLI::Validator(CheckSymbol, ""));
  CLI::Option* fields =
      quote->add_option("--fields", args->fields, "comma-separated field names or numbers 2-42, or all")
          ->capture_default_str()
          ->type_name("LIST")
          ->check(CLI::Validator(CheckFieldList, ""));
  quote->add_flag("--status", args->status,
                  "print what the quote server knows of each symbol (source, age, stale, error)")
      ->excludes(fields);
  CLI::Option* csv = quote->add_flag("--csv", args->csv, "print CSV instead of an aligned table");
  CLI::Option* json = quote->add_flag("--json", args->json, "print a JSON array of objects");
  csv->excludes(json);
  json->excludes(csv);
  return {quote, [args]() { return Run(*args); }};
}

}  // namespace tnvcli
