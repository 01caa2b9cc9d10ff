/*
 * Turns Twelve Data reply bodies into the gateway's QuoteBatch and HistoryReply.
 * ParseTwelveDataQuotes parses the JSON and settles errors that cover the whole request. It then
 * hands each symbol's object to QuoteOf and files the result under the library's symbol instead of
 * the requested form. If any per-symbol outcome is one ServiceLevel counts as the service's own,
 * that outcome replaces the whole batch. ParseTwelveDataSeries reads daily bars. IsError and
 * ErrorOutcome serve both parsers, so an error object maps to the same outcome whether it covers a
 * request, one symbol or a series.
 */
#include "server/gateway/sources/twelvedata_reply.h"

#include "server/gateway/calendar.h"
#include "server/gateway/json_fields.h"
#include "server/gateway/quote_text.h"

namespace gateway {

namespace {

// Passed as the last argument of NumberField and IntegerField so that numbers written as JSON
// strings, as this service writes them, are read.
constexpr bool kText = true;  // numbers come as strings
constexpr size_t kMessageKeep = 200;

// An object is an error when its status says so, or when it has a code but no close; a quote
// carrying both code and close is read as a quote unless status is error.
bool IsError(const Json& object) {
  return TextField(object, "status") == "error" || (Member(object, "code") && !Member(object, "close"));
}

// The outcome an error object stands for, with its message.
Outcome ErrorOutcome(const Json& object, std::string* error) {
  // A missing or unreadable code becomes 0, which matches no case below and falls through to
  // kBadReply. Example: code 429 with message "x" gives the text "error 429: x" and kLimited.
  int64_t code = IntegerField(object, "code", kText).value_or(0);
  std::string message = TextField(object, "message").substr(0, kMessageKeep);
  *error = "error " + std::to_string(code) + (message.empty() ? "" : ": " + message);
  if (code == 429) return Outcome::kLimited;
  // A refused key or a failing server concerns every symbol, not only the one asked for.
  if (code == 401 || code == 403 || code >= 500) return Outcome::kFailed;
  if (code == 400 || code == 404) return Outcome::kUnknown;
  return Outcome::kBadReply;
}

// Reads one symbol's object; only a readable close together with a plausible time, or no time at
// all, reaches kOk.
SymbolQuote QuoteOf(const Json& object) {
  SymbolQuote out;
  if (!object.is_object()) {
    out.error = "a quote that is not an object";
    return out;
  }
  if (IsError(object)) {
    out.outcome = ErrorOutcome(object, &out.error);
    // One symbol's limit note still concerns the whole service.
    return out;
  }
  Quote& q = out.quote;
  q.price = NumberField(object, "close", kText);
  // Without a close there is no quote; the outcome stays at SymbolQuote's default, which the tests
  // expect to be kBadReply.
  if (!q.price) {
    out.error = "no close price";
    return out;
  }
  q.prev_close = NumberField(object, "previous_close", kText);
  q.open = NumberField(object, "open", kText);
  q.day_high = NumberField(object, "high", kText);
  q.day_low = NumberField(object, "low", kText);
  q.volume = NumberField(object, "volume", kText);
  q.avg_volume = NumberField(object, "average_volume", kText);
  // The 52-week range is a nested object; without it both ends stay unset.
  if (const Json* year = Member(object, "fifty_two_week")) {
    q.year_high = NumberField(*year, "high", kText);
    q.year_low = NumberField(*year, "low", kText);
  }
  q.currency = TextField(object, "currency");
  // A currency pair names the currency it is quoted in as currency_quote.
  if (q.currency.empty()) q.currency = TextField(object, "currency_quote");
  q.exchange = TextField(object, "exchange");
  q.name = TextField(object, "name");
  q.trade_date = ParseIsoDate(TextField(object, "datetime"));
  q.market_time = IntegerField(object, "last_quote_at", kText).value_or(0);
  // last_quote_at is preferred; a missing, zero or negative one falls back to timestamp, and 0
  // stands for no time given.
  if (q.market_time <= 0) q.market_time = IntegerField(object, "timestamp", kText).value_or(0);
  // A time of 0 passes as unknown; any other must pass PlausibleUnixTime, so a value that is not
  // in seconds makes the quote kBadReply.
  if (q.market_time != 0 && !PlausibleUnixTime(q.market_time)) {
    out.outcome = Outcome::kBadReply;
    out.error = "a quote time of " + std::to_string(q.market_time) + " is not a time in seconds";
    return out;
  }
  // Decimals are counted from the values read, so this must follow every price field.
  q.decimals = PriceDecimals(q);
  out.outcome = Outcome::kOk;
  return out;
}

}  // namespace

QuoteBatch ParseTwelveDataQuotes(const std::string& body,
                                 const std::map<std::string, std::string>& forms) {
  QuoteBatch batch;
  Json doc;
  if (!ParseJson(body, &doc)) {
    // A reply cut short or garbled says nothing of any symbol: a fault of the service.
    batch.outcome = Outcome::kFailed;
    batch.error = "malformed JSON";
    return batch;
  }
  // A reply that parses but is not an object, such as a list, fails each symbol rather than the
  // service, and the batch outcome keeps its default.
  if (!doc.is_object()) {
    for (const auto& f : forms) {
      batch.symbols[f.second] = SymbolQuote{Outcome::kBadReply, Quote(), "not a JSON object"};
    }
    return batch;
  }
  // A request-level error either becomes the batch outcome with no symbols, or is copied to every
  // symbol, as a not-found error for a lone symbol is.
  if (IsError(doc)) {
    std::string error;
    Outcome outcome = ErrorOutcome(doc, &error);
    if (ServiceLevel(outcome)) {
      batch.outcome = outcome;
      batch.error = error;
      return batch;
    }
    for (const auto& f : forms) batch.symbols[f.second] = SymbolQuote{outcome, Quote(), error};
    return batch;
  }
  // A one-symbol reply is the quote object itself, not keyed by symbol; the presence of a close
  // member tells it apart from a keyed batch.
  if (forms.size() == 1 && Member(doc, "close") != nullptr) {
    batch.symbols[forms.begin()->second] = QuoteOf(doc);
    return batch;
  }
  // Entries are looked up by requested form and stored under the library's symbol, e.g. SAP:XETR
  // is read and filed as SAP.DE; a form absent from the reply is kBadReply.
  for (const auto& f : forms) {
    const Json* entry = Member(doc, f.first.c_str());
    if (entry == nullptr) {
      batch.symbols[f.second] = SymbolQuote{Outcome::kBadReply, Quote(), "missing from the reply"};
    } else {
      batch.symbols[f.second] = QuoteOf(*entry);
    }
  }
  // A limit note for any symbol holds for the service: the others were not served either.
  for (const auto& s : batch.symbols) {
    // Map order decides which service-level symbol supplies the batch error; all symbols are then
    // discarded, good quotes included.
    if (ServiceLevel(s.second.outcome)) {
      batch.outcome = s.second.outcome;
      batch.error = s.second.error;
      batch.symbols.clear();
      break;
    }
  }
  return batch;
}

// Unlike the quote parser, a reply that parses to a non-object fails the service here; bars keep
// the order of the values list.
HistoryReply ParseTwelveDataSeries(const std::string& body) {
  HistoryReply out;
  // Default for the returns below that set no outcome, such as a missing values list.
  out.outcome = Outcome::kBadReply;
  Json doc;
  if (!ParseJson(body, &doc) || !doc.is_object()) {
    out.outcome = Outcome::kFailed;
    out.error = "malformed JSON";
    return out;
  }
  if (IsError(doc)) {
    out.outcome = ErrorOutcome(doc, &out.error);
    return out;
  }
  const Json* values = Member(doc, "values");
  if (values == nullptr || !values->is_array()) {
    out.error = "no values list";
    return out;
  }
  for (const Json& v : *values) {
    if (!v.is_object()) continue;
    DayBar bar;
    bar.date = ParseIsoDate(TextField(v, "datetime"));
    bar.open = NumberField(v, "open", kText);
    bar.high = NumberField(v, "high", kText);
    bar.low = NumberField(v, "low", kText);
    bar.close = NumberField(v, "close", kText);
    bar.volume = NumberField(v, "volume", kText);
    // A bar is kept only with a nonzero parsed date and a close; its other fields may stay unset,
    // and an empty list gives kOk with no days.
    if (bar.date != 0 && bar.close) out.history.days.push_back(bar);
  }
  out.history.decimals = HistoryDecimals(out.history);
  out.outcome = Outcome::kOk;
  return out;
}

}  // namespace gateway
