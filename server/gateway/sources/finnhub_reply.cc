#include "server/gateway/sources/finnhub_reply.h"

#include <cmath>
#include <initializer_list>

#include "server/gateway/calendar.h"
#include "server/gateway/json_fields.h"
#include "server/gateway/quote_text.h"

namespace gateway {

namespace {

constexpr bool kStrict = false;  // numbers come as JSON numbers
constexpr size_t kMessageKeep = 200;
constexpr double kMillion = 1e6;
constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 86400;

// The unix day of the n-th Sunday (1: the first) of month in year.
int64_t NthSunday(int32_t year, int32_t month, int n) {
  int64_t first = UnixOfDate(year * 10000 + month * 100 + 1) / kDay;
  int64_t weekday = ((first + 4) % 7 + 7) % 7;  // 1970-01-01 was a Thursday; 0 is Sunday
  return first + (7 - weekday) % 7 + 7 * (n - 1);
}

// Seconds to add to a unix time for the clock of New York, where the service's shares trade:
// Eastern time, with summer time from the second Sunday of March, 2:00, to the first Sunday
// of November, 2:00 (the rule in force since 2007).
int64_t NewYorkOffset(int64_t unix_seconds) {
  const int64_t standard = -5 * kHour;
  const int32_t year = DateOfUnix(unix_seconds + standard) / 10000;
  const int64_t summer_from = NthSunday(year, 3, 2) * kDay + 2 * kHour - standard;
  const int64_t summer_until = NthSunday(year, 11, 1) * kDay + 2 * kHour - (standard + kHour);
  return unix_seconds >= summer_from && unix_seconds < summer_until ? standard + kHour : standard;
}

// The first line of text without blanks around it, at most kMessageKeep characters.
std::string FirstLine(const std::string& text) {
  size_t end = text.find_first_of("\r\n");
  std::string line = text.substr(0, end);
  size_t first = line.find_first_not_of(" \t");
  size_t last = line.find_last_not_of(" \t");
  if (first == std::string::npos) return "";
  return line.substr(first, last - first + 1).substr(0, kMessageKeep);
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The outcome that a reply's HTTP status and "error" member stand for, with its text; kOk for a
// reply that carries no error. doc is null for a body that is not JSON; the service's words are
// then the body's first line.
Outcome ErrorOf(int status, const Json* doc, const std::string& body, std::string* error) {
  const Json* member = doc != nullptr ? Member(*doc, "error") : nullptr;
  const bool ok_status = status >= 200 && status < 300;
  if (ok_status && member == nullptr) return Outcome::kOk;
  std::string message = member != nullptr ? FirstLine(TextField(*doc, "error"))
                                          : (doc == nullptr ? FirstLine(body) : std::string());
  const std::string said = message.empty() ? "" : ": " + message;
  const std::string http = "HTTP " + std::to_string(status);
  if (status == 401 || (ok_status && Contains(message, "API key"))) {
    *error = "key refused (" + http + said + ")";
    return Outcome::kFailed;
  }
  if (status == 403 || (ok_status && Contains(message, "access"))) {
    // The free plan reaches the endpoint but not every market: this symbol's, not the service.
    *error = "no access with this key (" + http + said + ")";
    return Outcome::kBadReply;
  }
  if (status == 429 || (ok_status && Contains(message, "limit"))) {
    *error = "request limit reached (" + http + said + ")";
    return Outcome::kLimited;
  }
  *error = http + said;
  return status >= 500 || status < 200 ? Outcome::kFailed : Outcome::kBadReply;
}

// The reply as JSON, or the outcome of its error or of its unreadable text.
Outcome ReadReply(int status, const std::string& body, Json* doc, std::string* error) {
  const bool json = ParseJson(body, doc);
  Outcome outcome = ErrorOf(status, json ? doc : nullptr, body, error);
  if (outcome != Outcome::kOk) return outcome;
  if (!json) {
    // A reply cut short or garbled says nothing of the symbol: a fault of the service.
    *error = "malformed JSON";
    return Outcome::kFailed;
  }
  if (!doc->is_object()) {
    *error = "a reply that is not a JSON object";
    return Outcome::kBadReply;
  }
  return Outcome::kOk;
}

// A price: the service writes 0 for one it does not have, and no share trades at 0 or less.
std::optional<double> PriceField(const Json& object, const char* key) {
  std::optional<double> v = NumberField(object, key, kStrict);
  return v && *v > 0 ? v : std::nullopt;
}

// A number the service gives in millions, as a whole number.
std::optional<double> Millions(std::optional<double> v) {
  if (!v || !std::isfinite(*v * kMillion)) return std::nullopt;
  return *v * kMillion;
}

// The first of keys that object has as a number.
std::optional<double> FirstNumber(const Json& object, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    std::optional<double> v = NumberField(object, key, kStrict);
    if (v) return v;
  }
  return std::nullopt;
}

void Keep(std::optional<double>* to, std::optional<double> v) {
  if (v) *to = v;
}

void Keep(std::string* to, const std::string& text) {
  if (!text.empty()) *to = text;
}

}  // namespace

SymbolQuote ParseFinnhubQuote(int status, const std::string& body) {
  SymbolQuote out;
  Json doc;
  out.outcome = ReadReply(status, body, &doc, &out.error);
  if (out.outcome != Outcome::kOk) return out;
  out.outcome = Outcome::kBadReply;
  std::optional<double> last = NumberField(doc, "c", kStrict);
  const Json* time_member = Member(doc, "t");
  std::optional<int64_t> time = IntegerField(doc, "t", kStrict);
  if (last && *last == 0 && time.value_or(0) == 0) {
    out.outcome = Outcome::kUnknown;
    out.error = "unknown symbol (a quote of zeros)";
    return out;
  }
  if (!last || *last <= 0) {
    out.error = last ? "a last price of " + std::to_string(*last) : "no last price";
    return out;
  }
  if (time_member != nullptr && !time_member->is_null() &&
      (!time || (*time != 0 && !PlausibleUnixTime(*time)))) {
    out.error = "a quote time of " + time_member->dump().substr(0, 40) + " is not a time in seconds";
    return out;
  }
  Quote& q = out.quote;
  q.price = last;
  q.prev_close = PriceField(doc, "pc");
  q.open = PriceField(doc, "o");
  q.day_high = PriceField(doc, "h");
  q.day_low = PriceField(doc, "l");
  q.market_time = time.value_or(0);
  if (q.market_time > 0) {
    const int64_t local = q.market_time + NewYorkOffset(q.market_time);
    q.trade_date = DateOfUnix(local);
    q.trade_minutes = static_cast<int32_t>((local - UnixOfDate(q.trade_date)) / 60);
  }
  q.decimals = PriceDecimals(q);
  q.filled_by = "quote";
  out.outcome = Outcome::kOk;
  return out;
}

Outcome ParseFinnhubMetrics(int status, const std::string& body, Quote* values, std::string* error) {
  Json doc;
  Outcome outcome = ReadReply(status, body, &doc, error);
  if (outcome != Outcome::kOk) return outcome;
  const Json* m = Member(doc, "metric");
  if (m == nullptr || !m->is_object()) {
    *error = "no metric object";
    return Outcome::kBadReply;
  }
  if (m->empty()) {
    *error = "no metrics for the symbol";
    return Outcome::kUnknown;
  }
  Keep(&values->year_high, PriceField(*m, "52WeekHigh"));
  Keep(&values->year_low, PriceField(*m, "52WeekLow"));
  Keep(&values->avg_volume,
       Millions(FirstNumber(*m, {"3MonthAverageTradingVolume", "10DayAverageTradingVolume"})));
  Keep(&values->market_cap, Millions(NumberField(*m, "marketCapitalization", kStrict)));
  Keep(&values->pe, FirstNumber(*m, {"peTTM", "peBasicExclExtraTTM", "peExclExtraTTM"}));
  Keep(&values->eps, FirstNumber(*m, {"epsTTM", "epsBasicExclExtraItemsTTM", "epsExclExtraItemsTTM"}));
  Keep(&values->dividend, NumberField(*m, "dividendPerShareAnnual", kStrict));
  Keep(&values->dividend_yield,
       FirstNumber(*m, {"currentDividendYieldTTM", "dividendYieldIndicatedAnnual"}));
  Keep(&values->price_book, FirstNumber(*m, {"pbQuarterly", "pbAnnual"}));
  Keep(&values->price_sales, FirstNumber(*m, {"psTTM", "psAnnual"}));
  return Outcome::kOk;
}

Outcome ParseFinnhubProfile(int status, const std::string& body, Quote* values, std::string* error) {
  Json doc;
  Outcome outcome = ReadReply(status, body, &doc, error);
  if (outcome != Outcome::kOk) return outcome;
  if (doc.empty()) {
    *error = "no profile for the symbol";
    return Outcome::kUnknown;
  }
  Keep(&values->name, TextField(doc, "name"));
  Keep(&values->exchange, TextField(doc, "exchange"));
  Keep(&values->currency, TextField(doc, "currency"));
  Keep(&values->shares, Millions(NumberField(doc, "shareOutstanding", kStrict)));
  if (!values->market_cap) values->market_cap = Millions(NumberField(doc, "marketCapitalization", kStrict));
  return Outcome::kOk;
}

}  // namespace gateway
