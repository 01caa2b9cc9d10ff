#include "server/gateway/quote_store.h"

#include <sqlite3.h>

#include "server/gateway/json_fields.h"
#include "server/gateway/user_files.h"

namespace gateway {

namespace {

constexpr int kBusyTimeoutMs = 5000;

constexpr char kSchema[] =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=NORMAL;"
    "CREATE TABLE IF NOT EXISTS quotes(symbol TEXT PRIMARY KEY, source TEXT NOT NULL, "
    "fetched_ms INTEGER NOT NULL, quote TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS histories(symbol TEXT NOT NULL, first_day INTEGER NOT NULL, "
    "last_day INTEGER NOT NULL, source TEXT NOT NULL, fetched_ms INTEGER NOT NULL, "
    "csv TEXT NOT NULL, PRIMARY KEY(symbol, first_day, last_day));";
constexpr char kPutQuote[] =
    "INSERT OR REPLACE INTO quotes(symbol, source, fetched_ms, quote) VALUES(?1, ?2, ?3, ?4)";
constexpr char kAllQuotes[] = "SELECT symbol, source, fetched_ms, quote FROM quotes";
constexpr char kGetQuote[] = "SELECT source, fetched_ms, quote FROM quotes WHERE symbol = ?1";
constexpr char kPutHistory[] =
    "INSERT OR REPLACE INTO histories(symbol, first_day, last_day, source, fetched_ms, csv) "
    "VALUES(?1, ?2, ?3, ?4, ?5, ?6)";
constexpr char kGetHistory[] =
    "SELECT source, fetched_ms, csv FROM histories WHERE symbol = ?1 AND first_day = ?2 AND "
    "last_day = ?3";
constexpr char kForgetHistories[] = "DELETE FROM histories WHERE fetched_ms < ?1";

// One prepared statement, finalized on the way out.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  void Text(int i, const std::string& s) {
    sqlite3_bind_text(stmt_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  }
  void Int(int i, int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
  int Step() { return sqlite3_step(stmt_); }
  std::string ColumnText(int i) {
    const unsigned char* t = sqlite3_column_text(stmt_, i);
    return t == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(t),
                                                      sqlite3_column_bytes(stmt_, i));
  }
  int64_t ColumnInt(int i) { return sqlite3_column_int64(stmt_, i); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// The numbers of a quote under their keys in the stored text.
struct QuoteNumber {
  const char* key;
  std::optional<double> Quote::*member;
};

constexpr QuoteNumber kQuoteNumbers[] = {
    {"price", &Quote::price},
    {"prev_close", &Quote::prev_close},
    {"open", &Quote::open},
    {"day_high", &Quote::day_high},
    {"day_low", &Quote::day_low},
    {"year_high", &Quote::year_high},
    {"year_low", &Quote::year_low},
    {"volume", &Quote::volume},
    {"avg_volume", &Quote::avg_volume},
    {"bid", &Quote::bid},
    {"ask", &Quote::ask},
    {"bid_size", &Quote::bid_size},
    {"ask_size", &Quote::ask_size},
    {"market_cap", &Quote::market_cap},
    {"shares", &Quote::shares},
    {"float_shares", &Quote::float_shares},
    {"ebitda", &Quote::ebitda},
    {"eps", &Quote::eps},
    {"pe", &Quote::pe},
    {"eps_current_year", &Quote::eps_current_year},
    {"eps_next_year", &Quote::eps_next_year},
    {"eps_next_quarter", &Quote::eps_next_quarter},
    {"dividend", &Quote::dividend},
    {"dividend_yield", &Quote::dividend_yield},
    {"price_book", &Quote::price_book},
    {"price_sales", &Quote::price_sales},
    {"peg", &Quote::peg},
    {"target_price", &Quote::target_price},
    {"average50", &Quote::average50},
    {"average200", &Quote::average200},
};

void PutNumber(Json& j, const char* key, const std::optional<double>& v) {
  if (v) j[key] = *v;
}

}  // namespace

std::string HistoryStoreName(const std::string& symbol, Series series) {
  return series == Series::kDaily ? symbol : symbol + " " + SeriesName(series);
}

std::string QuoteToJson(const Quote& q) {
  Json j = Json::object();
  for (const QuoteNumber& n : kQuoteNumbers) PutNumber(j, n.key, q.*n.member);
  j["currency"] = q.currency;
  j["exchange"] = q.exchange;
  j["name"] = q.name;
  if (!q.short_name.empty()) j["short_name"] = q.short_name;
  if (!q.trend.empty()) j["trend"] = q.trend;
  if (!q.filled_by.empty()) j["filled_by"] = q.filled_by;
  j["market_time"] = q.market_time;
  j["trade_date"] = q.trade_date;
  j["trade_minutes"] = q.trade_minutes;
  if (q.dividend_pay_date != 0) j["dividend_pay_date"] = q.dividend_pay_date;
  if (q.ex_dividend_date != 0) j["ex_dividend_date"] = q.ex_dividend_date;
  j["decimals"] = q.decimals;
  // Texts from a service may hold invalid UTF-8; they are kept byte for byte.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool QuoteFromJson(const std::string& text, Quote* q) {
  Json j;
  if (!ParseJson(text, &j) || !j.is_object()) return false;
  *q = Quote();
  for (const QuoteNumber& n : kQuoteNumbers) q->*n.member = NumberField(j, n.key, false);
  q->currency = TextField(j, "currency");
  q->exchange = TextField(j, "exchange");
  q->name = TextField(j, "name");
  q->short_name = TextField(j, "short_name");
  q->trend = TextField(j, "trend");
  q->filled_by = TextField(j, "filled_by");
  q->market_time = IntegerField(j, "market_time", false).value_or(0);
  q->trade_date = static_cast<int32_t>(IntegerField(j, "trade_date", false).value_or(0));
  q->trade_minutes = static_cast<int32_t>(IntegerField(j, "trade_minutes", false).value_or(-1));
  q->dividend_pay_date = static_cast<int32_t>(IntegerField(j, "dividend_pay_date", false).value_or(0));
  q->ex_dividend_date = static_cast<int32_t>(IntegerField(j, "ex_dividend_date", false).value_or(0));
  q->decimals = static_cast<int>(IntegerField(j, "decimals", false).value_or(-1));
  return q->price.has_value();
}

QuoteStore::~QuoteStore() {
  if (db_ != nullptr) sqlite3_close(db_);
}

bool QuoteStore::Open(const std::string& path, std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (path != ":memory:" && !MakeParents(path)) {
    *error = "cannot create the folder of " + path;
    return false;
  }
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    *error = "cannot open " + path + ": " + (db_ != nullptr ? sqlite3_errmsg(db_) : "no memory");
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  char* message = nullptr;
  if (sqlite3_exec(db_, kSchema, nullptr, nullptr, &message) != SQLITE_OK) {
    *error = "cannot use " + path + ": " + (message != nullptr ? message : "?");
    sqlite3_free(message);
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  return true;
}

bool QuoteStore::PutQuote(const StoredQuote& quote) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (db_ == nullptr) return false;
  Statement s(db_, kPutQuote);
  if (!s.ok()) return false;
  s.Text(1, quote.symbol);
  s.Text(2, quote.source);
  s.Int(3, quote.fetched_ms);
  s.Text(4, QuoteToJson(quote.quote));
  return s.Step() == SQLITE_DONE;
}

void QuoteStore::ForEachQuote(const std::function<void(const StoredQuote&)>& fn) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (db_ == nullptr) return;
  Statement s(db_, kAllQuotes);
  if (!s.ok()) return;
  while (s.Step() == SQLITE_ROW) {
    StoredQuote q;
    q.symbol = s.ColumnText(0);
    q.source = s.ColumnText(1);
    q.fetched_ms = s.ColumnInt(2);
    if (QuoteFromJson(s.ColumnText(3), &q.quote)) fn(q);
  }
}

bool QuoteStore::GetQuote(const std::string& symbol, StoredQuote* quote) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (db_ == nullptr) return false;
  Statement s(db_, kGetQuote);
  if (!s.ok()) return false;
  s.Text(1, symbol);
  if (s.Step() != SQLITE_ROW) return false;
  quote->symbol = symbol;
  quote->source = s.ColumnText(0);
  quote->fetched_ms = s.ColumnInt(1);
  return QuoteFromJson(s.ColumnText(2), &quote->quote);
}

bool QuoteStore::PutHistory(const std::string& symbol, int32_t first_day, int32_t last_day,
                            const StoredHistory& history) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (db_ == nullptr) return false;
  Statement s(db_, kPutHistory);
  if (!s.ok()) return false;
  s.Text(1, symbol);
  s.Int(2, first_day);
  s.Int(3, last_day);
  s.Text(4, history.source);
  s.Int(5, history.fetched_ms);
  s.Text(6, history.csv);
  return s.Step() == SQLITE_DONE;
}

bool QuoteStore::GetHistory(const std::string& symbol, int32_t first_day, int32_t last_day,
                            StoredHistory* history) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (db_ == nullptr) return false;
  Statement s(db_, kGetHistory);
  if (!s.ok()) return false;
  s.Text(1, symbol);
  s.Int(2, first_day);
  s.Int(3, last_day);
  if (s.Step() != SQLITE_ROW) return false;
  history->source = s.ColumnText(0);
  history->fetched_ms = s.ColumnInt(1);
  history->csv = s.ColumnText(2);
  return true;
}

void QuoteStore::ForgetHistoriesBefore(int64_t cutoff_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (db_ == nullptr) return;
  Statement s(db_, kForgetHistories);
  if (!s.ok()) return;
  s.Int(1, cutoff_ms);
  s.Step();
}

}  // namespace gateway
