#include "server/gateway/sources/yahoo_quote.h"

#include <strings.h>

#include "server/gateway/calendar.h"
#include "server/gateway/json_fields.h"
#include "server/gateway/quote_text.h"

namespace gateway {

namespace {

constexpr bool kStrict = false;  // numbers come as JSON numbers
constexpr size_t kMessageKeep = 200;

// A moment in unix seconds as the exchange's date; 0 for none.
int32_t DateOf(std::optional<double> unix_seconds, int64_t offset) {
  if (!unix_seconds || *unix_seconds <= 0 || *unix_seconds > static_cast<double>(kLatestUnixTime)) {
    return 0;
  }
  return DateOfUnix(static_cast<int64_t>(*unix_seconds) + offset);
}

// A summary value: {"raw": 1.5, "fmt": "1.50"}, or a bare number.
std::optional<double> RawOf(const Json* module, const char* key) {
  if (module == nullptr) return std::nullopt;
  const Json* v = Member(*module, key);
  if (v == nullptr) return std::nullopt;
  if (v->is_object()) return NumberField(*v, "raw", kStrict);
  return NumberOf(v, kStrict);
}

void Fill(std::optional<double>* into, std::optional<double> value) {
  if (!*into && value) *into = value;
}

// The service's error object of a reply: {"code": "...", "description": "..."}.
std::string ErrorText(const Json& error) {
  std::string description = TextField(error, "description").substr(0, kMessageKeep);
  return description.empty() ? "error " + TextField(error, "code").substr(0, kMessageKeep)
                             : description;
}

SymbolQuote QuoteOf(const Json& r) {
  SymbolQuote out;
  Quote& q = out.quote;
  q.price = NumberField(r, "regularMarketPrice", kStrict);
  if (!q.price) {
    out.error = "no regularMarketPrice";
    return out;
  }
  q.prev_close = NumberField(r, "regularMarketPreviousClose", kStrict);
  q.open = NumberField(r, "regularMarketOpen", kStrict);
  q.day_high = NumberField(r, "regularMarketDayHigh", kStrict);
  q.day_low = NumberField(r, "regularMarketDayLow", kStrict);
  q.year_high = NumberField(r, "fiftyTwoWeekHigh", kStrict);
  q.year_low = NumberField(r, "fiftyTwoWeekLow", kStrict);
  q.volume = NumberField(r, "regularMarketVolume", kStrict);
  q.avg_volume = NumberField(r, "averageDailyVolume3Month", kStrict);
  q.bid = NumberField(r, "bid", kStrict);
  q.ask = NumberField(r, "ask", kStrict);
  q.bid_size = NumberField(r, "bidSize", kStrict);
  q.ask_size = NumberField(r, "askSize", kStrict);
  q.market_cap = NumberField(r, "marketCap", kStrict);
  q.shares = NumberField(r, "sharesOutstanding", kStrict);
  q.eps = NumberField(r, "epsTrailingTwelveMonths", kStrict);
  q.pe = NumberField(r, "trailingPE", kStrict);
  q.eps_current_year = NumberField(r, "epsCurrentYear", kStrict);
  q.eps_next_year = NumberField(r, "epsForward", kStrict);
  q.dividend = NumberField(r, "dividendRate", kStrict);
  if (!q.dividend) q.dividend = NumberField(r, "trailingAnnualDividendRate", kStrict);
  q.dividend_yield = NumberField(r, "dividendYield", kStrict);  // already in percent
  if (!q.dividend_yield) {
    std::optional<double> fraction = NumberField(r, "trailingAnnualDividendYield", kStrict);
    if (fraction) q.dividend_yield = *fraction * 100.0;
  }
  q.price_book = NumberField(r, "priceToBook", kStrict);
  q.average50 = NumberField(r, "fiftyDayAverage", kStrict);
  q.average200 = NumberField(r, "twoHundredDayAverage", kStrict);
  q.currency = TextField(r, "currency");
  q.exchange = TextField(r, "fullExchangeName");
  if (q.exchange.empty()) q.exchange = TextField(r, "exchange");
  q.name = TextField(r, "longName");
  q.short_name = TextField(r, "shortName");
  std::optional<int64_t> offset_ms = IntegerField(r, "gmtOffSetMilliseconds", kStrict);
  int64_t offset = offset_ms && *offset_ms > -86400000 && *offset_ms < 86400000 ? *offset_ms / 1000 : 0;
  std::optional<int64_t> time = IntegerField(r, "regularMarketTime", kStrict);
  if (time && !PlausibleUnixTime(*time)) {
    out.error = "regularMarketTime " + std::to_string(*time) + " is not a time in seconds";
    return out;
  }
  q.market_time = time.value_or(0);
  if (q.market_time > 0) {
    int64_t local = q.market_time + offset;
    q.trade_date = DateOfUnix(local);
    q.trade_minutes = static_cast<int32_t>((local - UnixOfDate(q.trade_date)) / 60);
  }
  // Dividend dates are days, written as their midnight UTC.
  q.dividend_pay_date = DateOf(NumberField(r, "dividendDate", kStrict), 0);
  q.ex_dividend_date = DateOf(NumberField(r, "exDividendDate", kStrict), 0);
  std::optional<int64_t> hint = IntegerField(r, "priceHint", kStrict);
  q.decimals = hint && *hint >= 0 && *hint <= 6 ? static_cast<int>(*hint) : PriceDecimals(q);
  q.filled_by = "quote";
  out.outcome = Outcome::kOk;
  return out;
}

}  // namespace

bool IsRefusedSession(long status, const std::string& body) {
  if (status == 401 || status == 403) return true;
  return body.find("Invalid Crumb") != std::string::npos ||
         body.find("Invalid Cookie") != std::string::npos;
}

QuoteBatch ParseYahooQuotes(const std::string& body, const std::vector<std::string>& symbols) {
  QuoteBatch batch;
  Json doc;
  if (!ParseJson(body, &doc)) {
    batch.outcome = Outcome::kFailed;
    batch.error = "malformed JSON";
    return batch;
  }
  const Json* response = Member(doc, "quoteResponse");
  const Json* results = response == nullptr ? nullptr : Member(*response, "result");
  if (results == nullptr || !results->is_array()) {
    const Json* finance = Member(doc, "finance");
    const Json* error = finance == nullptr ? nullptr : Member(*finance, "error");
    std::string text = error != nullptr && error->is_object() ? ErrorText(*error)
                                                              : "no quoteResponse.result list";
    for (const std::string& s : symbols) batch.symbols[s] = SymbolQuote{Outcome::kBadReply, Quote(), text};
    return batch;
  }
  for (const Json& r : *results) {
    if (!r.is_object()) continue;
    std::string replied = TextField(r, "symbol");
    for (const std::string& s : symbols) {
      if (strcasecmp(s.c_str(), replied.c_str()) == 0 && batch.symbols.count(s) == 0) {
        batch.symbols[s] = QuoteOf(r);
      }
    }
  }
  return batch;
}

Outcome ParseYahooSummary(const std::string& body, Quote* q, std::string* error) {
  Json doc;
  if (!ParseJson(body, &doc)) {
    *error = "malformed JSON";
    return Outcome::kFailed;
  }
  const Json* summary = Member(doc, "quoteSummary");
  if (summary == nullptr) {
    *error = "no quoteSummary object";
    return Outcome::kBadReply;
  }
  const Json* failure = Member(*summary, "error");
  if (failure != nullptr && failure->is_object()) {
    *error = ErrorText(*failure);
    return strcasecmp(TextField(*failure, "code").c_str(), "Not Found") == 0 ? Outcome::kUnknown
                                                                             : Outcome::kBadReply;
  }
  const Json* results = Member(*summary, "result");
  if (results == nullptr || !results->is_array() || results->empty() || !(*results)[0].is_object()) {
    *error = "no quoteSummary.result";
    return Outcome::kBadReply;
  }
  const Json& r = (*results)[0];
  const Json* stats = Member(r, "defaultKeyStatistics");
  const Json* financial = Member(r, "financialData");
  const Json* detail = Member(r, "summaryDetail");
  const Json* calendar = Member(r, "calendarEvents");
  Fill(&q->peg, RawOf(stats, "pegRatio"));
  Fill(&q->float_shares, RawOf(stats, "floatShares"));
  Fill(&q->shares, RawOf(stats, "sharesOutstanding"));
  Fill(&q->price_book, RawOf(stats, "priceToBook"));
  Fill(&q->eps, RawOf(stats, "trailingEps"));
  Fill(&q->eps_next_year, RawOf(stats, "forwardEps"));
  Fill(&q->ebitda, RawOf(financial, "ebitda"));
  Fill(&q->target_price, RawOf(financial, "targetMeanPrice"));
  Fill(&q->price_sales, RawOf(detail, "priceToSalesTrailing12Months"));
  Fill(&q->dividend, RawOf(detail, "dividendRate"));
  Fill(&q->pe, RawOf(detail, "trailingPE"));
  Fill(&q->market_cap, RawOf(detail, "marketCap"));
  Fill(&q->avg_volume, RawOf(detail, "averageVolume"));
  if (!q->dividend_yield) {
    std::optional<double> fraction = RawOf(detail, "dividendYield");
    if (fraction) q->dividend_yield = *fraction * 100.0;
  }
  // Dates as the exchange's calendar counts them (summary dates are midnight UTC).
  if (q->ex_dividend_date == 0) q->ex_dividend_date = DateOf(RawOf(calendar, "exDividendDate"), 0);
  if (q->ex_dividend_date == 0) q->ex_dividend_date = DateOf(RawOf(detail, "exDividendDate"), 0);
  if (q->dividend_pay_date == 0) q->dividend_pay_date = DateOf(RawOf(calendar, "dividendDate"), 0);
  return Outcome::kOk;
}

}  // namespace gateway
