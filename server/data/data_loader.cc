#include "server/data/data_loader.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include <dirent.h>

#include "server/data/csv_reader.h"
#include "server/data/field_parsers.h"
#include "server/text/decimal.h"

namespace serve {

namespace {

// A decimal column into out.
bool Decimal(const std::string& text, bool negative_ok, double* out) {
  std::optional<double> value = textform::ParseDecimal(text, negative_ok);
  if (value) *out = *value;
  return value.has_value();
}

constexpr size_t kMaxNameLength = 19;      // the Name field holds 19 characters
constexpr size_t kMaxExchangeLength = 9;
constexpr size_t kMaxCurrencyLength = 5;
constexpr double kMaxPrice = 99999.99;  // "99999.99 - " keeps a range part within 9 characters
constexpr int64_t kMaxVolume = 999999999;  // nine digits

const char kQuotesHeader[] =
    "Symbol,Name,Exchange,Currency,Shares,FloatShares,EPS,EpsCurrentYear,EpsNextYear,"
    "EpsNextQuarter,Dividend,DividendPayDate,ExDividendDate,Ebitda,Sales,BookValue,PegRatio,"
    "TargetPrice";
const char kHistoryHeader[] = "Date,Open,High,Low,Close,Volume,Adj Close";
constexpr size_t kQuotesColumns = 18;
constexpr size_t kHistoryColumns = 7;

bool ReadWholeFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *text = s.str();
  return true;
}

// Collects the first error of a file as "path:line: reason".
class FileErrors {
 public:
  FileErrors(const std::string& path, std::string* error) : path_(path), error_(error) {}
  bool Fail(size_t line, const std::string& reason) {
    *error_ = path_ + ":" + std::to_string(line) + ": " + reason;
    return false;
  }
  bool FailFile(const std::string& reason) {
    *error_ = path_ + ": " + reason;
    return false;
  }

 private:
  std::string path_;
  std::string* error_;
};

bool ParseOptionalDate(const std::string& text, int32_t* date) {
  if (text.empty()) {
    *date = 0;
    return true;
  }
  return ParseIsoDate(text, date);
}

bool ParseCompany(const std::vector<std::string>& f, Company* c, std::string* reason) {
  c->symbol = f[0];
  c->name = f[1];
  c->exchange = f[2];
  c->currency = f[3];
  if (!IsValidSymbol(c->symbol)) {
    *reason = "symbol \"" + c->symbol + "\" is not 1 to 11 of the characters A-Z a-z 0-9 . ^ - _ =";
    return false;
  }
  for (const std::string* text : {&c->name, &c->exchange, &c->currency}) {
    for (char ch : *text) {
      if (ch == '"' || static_cast<unsigned char>(ch) < 0x20) {
        *reason = "Name, Exchange and Currency may hold no double quote and no control character";
        return false;
      }
    }
  }
  if (c->name.empty() || c->name.size() > kMaxNameLength) {
    *reason = "Name must hold 1 to 19 characters";
    return false;
  }
  if (c->exchange.size() > kMaxExchangeLength) {
    *reason = "Exchange is longer than 9 characters";
    return false;
  }
  if (c->currency.size() > kMaxCurrencyLength) {
    *reason = "Currency is longer than 5 characters";
    return false;
  }
  struct CountColumn { size_t index; const char* name; int64_t* out; } counts[] = {
      {4, "Shares", &c->shares}, {5, "FloatShares", &c->float_shares},
      {13, "Ebitda", &c->ebitda}, {14, "Sales", &c->sales}};
  for (const CountColumn& col : counts) {
    if (!ParseCount(f[col.index], col.out)) {
      *reason = std::string(col.name) + " is not a whole number: \"" + f[col.index] + "\"";
      return false;
    }
  }
  struct DecimalColumn { size_t index; const char* name; bool negative; double* out; } decimals[] = {
      {6, "EPS", true, &c->eps},
      {7, "EpsCurrentYear", true, &c->eps_current_year},
      {8, "EpsNextYear", true, &c->eps_next_year},
      {9, "EpsNextQuarter", true, &c->eps_next_quarter},
      {10, "Dividend", false, &c->dividend},
      {15, "BookValue", true, &c->book_value},
      {16, "PegRatio", true, &c->peg_ratio},
      {17, "TargetPrice", false, &c->target_price}};
  for (const DecimalColumn& col : decimals) {
    if (!Decimal(f[col.index], col.negative, col.out) || *col.out > kMaxPrice ||
        *col.out < -kMaxPrice) {
      *reason = std::string(col.name) + " is not a number within +-99999.99: \"" + f[col.index] + "\"";
      return false;
    }
  }
  if (!ParseOptionalDate(f[11], &c->dividend_pay_date)) {
    *reason = "DividendPayDate is not empty nor a date YYYY-MM-DD: \"" + f[11] + "\"";
    return false;
  }
  if (!ParseOptionalDate(f[12], &c->ex_dividend_date)) {
    *reason = "ExDividendDate is not empty nor a date YYYY-MM-DD: \"" + f[12] + "\"";
    return false;
  }
  return true;
}

bool ParseDay(const std::vector<std::string>& f, DayRow* d, std::string* reason) {
  if (!ParseIsoDate(f[0], &d->date)) {
    *reason = "Date is not a date YYYY-MM-DD: \"" + f[0] + "\"";
    return false;
  }
  const char* names[] = {"Open", "High", "Low", "Close"};
  double* outs[] = {&d->open, &d->high, &d->low, &d->close};
  for (int i = 0; i < 4; ++i) {
    if (!Decimal(f[1 + i], false, outs[i]) || *outs[i] > kMaxPrice) {
      *reason = std::string(names[i]) + " is not a price from 0 to 99999.99: \"" + f[1 + i] + "\"";
      return false;
    }
  }
  if (!ParseCount(f[5], &d->volume) || d->volume > kMaxVolume) {
    *reason = "Volume is not a whole number from 0 to 999999999: \"" + f[5] + "\"";
    return false;
  }
  if (!Decimal(f[6], false, &d->adj_close) || d->adj_close > kMaxPrice) {
    *reason = "Adj Close is not a price from 0 to 99999.99: \"" + f[6] + "\"";
    return false;
  }
  if (d->low > d->high || d->open < d->low || d->open > d->high || d->close < d->low ||
      d->close > d->high) {
    *reason = "Open and Close must lie between Low and High";
    return false;
  }
  return true;
}

// Reads a CSV file with the expected header; calls row(line number, fields) for each row.
template <typename RowFn>
bool ReadCsvFile(const std::string& path, const char* header, size_t columns, std::string* error,
                 RowFn row) {
  FileErrors errors(path, error);
  std::string text;
  if (!ReadWholeFile(path, &text)) return errors.FailFile("cannot be read");
  std::vector<std::string> lines = SplitLines(text);
  if (lines.empty()) return errors.FailFile("is empty (it needs the header " + std::string(header) + ")");
  if (lines[0] != header) return errors.Fail(1, "the header must be " + std::string(header));
  std::vector<std::string> fields;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string reason;
    if (lines[i].empty()) return errors.Fail(i + 1, "empty line");
    if (!SplitCsvLine(lines[i], &fields, &reason)) return errors.Fail(i + 1, reason);
    if (fields.size() != columns) {
      return errors.Fail(i + 1, std::to_string(fields.size()) + " fields, expected " +
                                    std::to_string(columns));
    }
    if (!row(i + 1, fields, &reason)) return errors.Fail(i + 1, reason);
  }
  return true;
}

bool LoadHistory(const std::string& path, std::vector<DayRow>* history, std::string* error) {
  history->clear();
  bool ok = ReadCsvFile(path, kHistoryHeader, kHistoryColumns, error,
                        [&](size_t, const std::vector<std::string>& f, std::string* reason) {
                          DayRow day;
                          if (!ParseDay(f, &day, reason)) return false;
                          if (!history->empty() && day.date <= history->back().date) {
                            *reason = "dates must rise from line to line (oldest first)";
                            return false;
                          }
                          history->push_back(day);
                          return true;
                        });
  if (ok && history->empty()) {
    *error = path + ": holds no trading day";
    return false;
  }
  return ok;
}

}  // namespace

bool LoadMarketData(const std::string& dir, MarketData* data, std::string* error) {
  data->securities.clear();
  const std::string quotes_path = dir + "/quotes.csv";
  std::map<std::string, size_t> lines_of;  // upper-case symbol -> line in quotes.csv
  bool ok = ReadCsvFile(quotes_path, kQuotesHeader, kQuotesColumns, error,
                        [&](size_t line, const std::vector<std::string>& f, std::string* reason) {
                          Security s;
                          if (!ParseCompany(f, &s.company, reason)) return false;
                          std::string key = s.company.symbol;
                          for (char& c : key) c = static_cast<char>(toupper(c));
                          if (lines_of.count(key) != 0) {
                            *reason = "symbol " + s.company.symbol + " is already on line " +
                                      std::to_string(lines_of[key]);
                            return false;
                          }
                          lines_of[key] = line;
                          data->securities.push_back(s);
                          return true;
                        });
  if (!ok) return false;
  if (data->securities.empty()) {
    *error = quotes_path + ": lists no symbol";
    return false;
  }
  for (Security& s : data->securities) {
    std::string path = dir + "/history/" + s.company.symbol + ".csv";
    if (!LoadHistory(path, &s.history, error)) return false;
    s.live = LiveFromHistory(s.history);
  }
  // A history file of a symbol that quotes.csv does not list is a mistake in the data.
  DIR* d = opendir((dir + "/history").c_str());
  if (d != nullptr) {
    while (struct dirent* entry = readdir(d)) {
      std::string name = entry->d_name;
      if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".csv") != 0) continue;
      std::string symbol = name.substr(0, name.size() - 4);
      bool listed = false;
      for (const Security& s : data->securities) listed = listed || s.company.symbol == symbol;
      if (!listed) {
        closedir(d);
        *error = dir + "/history/" + name + ": symbol " + symbol + " is not listed in " + quotes_path;
        return false;
      }
    }
    closedir(d);
  }
  return true;
}

}  // namespace serve
