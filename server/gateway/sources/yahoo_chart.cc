/*
 * Reads Yahoo chart replies into a quote or a history. ChartMeta parses the body into a Json the
 * caller owns and walks to chart, then result[0], then meta through FirstResult and MetaOf; each
 * step sets the outcome and error and returns null at the first problem. The quote parser prefers
 * meta fields and falls back to the last non-null bar through LastOf. The history parser walks the
 * timestamp list, takes each series' element at the same index through SeriesAt, and adds
 * dividends and splits through ReadEvents. Both move times to the exchange's clock with GmtOffset
 * and take decimals from priceHint when it is usable.
 */
#include "server/gateway/sources/yahoo_chart.h"

#include <strings.h>

#include <cstdlib>

#include "server/gateway/calendar.h"
#include "server/gateway/json_fields.h"
#include "server/gateway/quote_text.h"

namespace gateway {

namespace {

// The flag given to the number readers; with it false a number written as a JSON string is not
// read, so a text price counts as missing.
constexpr bool kStrict = false;  // the chart service writes numbers as JSON numbers

// The first result of a chart reply, or the outcome that stands instead of it.
const Json* FirstResult(const Json& doc, Outcome* outcome, std::string* error) {
  // A reply that is not an object, such as a list, has no chart member and is kBadReply here.
  const Json* chart = Member(doc, "chart");
  if (chart == nullptr || !chart->is_object()) {
    *outcome = Outcome::kBadReply;
    *error = "no chart object in the reply";
    return nullptr;
  }
  // The error object is checked before the result, so a not-found reply with a null result is
  // kUnknown by its code; the code is compared without case, and the description, else "error "
  // plus the code, becomes the text.
  const Json* failure = Member(*chart, "error");
  if (failure != nullptr && failure->is_object()) {
    std::string code = TextField(*failure, "code");
    std::string description = TextField(*failure, "description");
    *outcome = strcasecmp(code.c_str(), "Not Found") == 0 ? Outcome::kUnknown : Outcome::kBadReply;
    *error = description.empty() ? "error " + code : description;
    return nullptr;
  }
  const Json* results = Member(*chart, "result");
  // A missing, null or empty result means the service has nothing for the symbol; only the first
  // element is ever read.
  if (results == nullptr || results->is_null() || (results->is_array() && results->empty())) {
    *outcome = Outcome::kUnknown;
    *error = "no data for the symbol";
    return nullptr;
  }
  // A result that is an object rather than a list, or whose first element is not an object, is a
  // malformed reply.
  if (!results->is_array() || !(*results)[0].is_object()) {
    *outcome = Outcome::kBadReply;
    *error = "chart.result is not a list of objects";
    return nullptr;
  }
  return &(*results)[0];
}

const Json* MetaOf(const Json& result, const std::string& symbol, Outcome* outcome,
                   std::string* error) {
  const Json* meta = Member(result, "meta");
  if (meta == nullptr || !meta->is_object()) {
    *outcome = Outcome::kBadReply;
    *error = "no meta object in the reply";
    return nullptr;
  }
  std::string replied = TextField(*meta, "symbol");
  // An empty symbol in meta is accepted; a different one, compared without case, is refused as a
  // reply for another symbol, quoting at most 20 of its characters.
  if (!replied.empty() && strcasecmp(replied.c_str(), symbol.c_str()) != 0) {
    *outcome = Outcome::kBadReply;
    *error = "a reply for " + replied.substr(0, 20) + " instead";
    return nullptr;
  }
  return meta;
}

// indicators.quote[0], or null.
const Json* QuoteSeries(const Json& result) {
  const Json* indicators = Member(result, "indicators");
  const Json* quotes = indicators == nullptr ? nullptr : Member(*indicators, "quote");
  // Only quote[0] is used; anything else gives null, and SeriesAt and LastOf treat a null series
  // as having no values.
  if (quotes == nullptr || !quotes->is_array() || quotes->empty()) return nullptr;
  return (*quotes)[0].is_object() ? &(*quotes)[0] : nullptr;
}

// Element i of the array series[key].
std::optional<double> SeriesAt(const Json* series, const char* key, size_t i) {
  if (series == nullptr) return std::nullopt;
  const Json* values = Member(*series, key);
  // An index past the end gives no value, so series of unequal length still line up by index and
  // simply come up short.
  if (values == nullptr || !values->is_array() || i >= values->size()) return std::nullopt;
  return NumberOf(&(*values)[i], kStrict);
}

// The last non-null element of series[key].
std::optional<double> LastOf(const Json* series, const char* key) {
  if (series == nullptr) return std::nullopt;
  const Json* values = Member(*series, key);
  if (values == nullptr || !values->is_array()) return std::nullopt;
  // The test i-- > 0 runs before the decrement, so an empty array never enters the loop and index
  // 0 is still read.
  for (size_t i = values->size(); i-- > 0;) {
    std::optional<double> v = NumberOf(&(*values)[i], kStrict);
    if (v) return v;
  }
  return std::nullopt;
}

// The decimals the service states (priceHint: its bars carry binary noise such as
// 228.10000610351562), else those of the values written.
int DecimalsOf(const Json& meta, int written) {
  std::optional<int64_t> hint = IntegerField(meta, "priceHint", kStrict);
  // Only a hint from 0 to 6 is used; a missing, negative or larger one falls back to the count
  // from the values written.
  return hint && *hint >= 0 && *hint <= 6 ? static_cast<int>(*hint) : written;
}

// The chart of symbol in body: its first result and that result's meta, or null with the
// outcome and error set.
const Json* ChartMeta(const std::string& body, const std::string& symbol, Json* doc,
                      const Json** result, Outcome* outcome, std::string* error) {
  // doc belongs to the caller because result and the returned meta point into it, so it must
  // outlive both; when only the meta step fails, result is still set.
  if (!ParseJson(body, doc)) {
    // A reply cut short or garbled: a fault of the service, not of the symbol.
    *outcome = Outcome::kFailed;
    *error = "malformed JSON";
    return nullptr;
  }
  *result = FirstResult(*doc, outcome, error);
  if (*result == nullptr) return nullptr;
  return MetaOf(**result, symbol, outcome, error);
}

// The exchange's offset from UTC in seconds; 0 when missing or not within a day.
int64_t GmtOffset(const Json& meta) {
  int64_t offset = IntegerField(meta, "gmtoffset", kStrict).value_or(0);
  // An offset of a full day or more either way is taken as absent rather than moving dates by a
  // day or more.
  return offset <= -86400 || offset >= 86400 ? 0 : offset;
}

// The event's date: its "date" member, or else its key, as unix seconds moved by offset; 0
// when neither is a plausible time.
int32_t EventDate(const std::string& key, const Json& event, int64_t offset) {
  // A date member wins; the key is used only when the whole key is a base-10 integer.
  std::optional<int64_t> t = IntegerField(event, "date", kStrict);
  if (!t) {
    char* end = nullptr;
    long long k = strtoll(key.c_str(), &end, 10);
    // For an empty key strtoll leaves end at the string's start, whose character is the
    // terminator, so the emptiness check keeps an empty key from counting as parsed.
    if (end != nullptr && *end == '\0' && !key.empty()) t = k;
  }
  // A zero, negative or too late time gives 0, which ReadEvents takes as no usable date.
  if (!t || *t <= 0 || *t > kLatestUnixTime) return 0;
  return DateOfUnix(*t + offset);
}

// result.events.dividends and .splits, objects keyed by the event's time; an event without a
// usable date or value is left out.
void ReadEvents(const Json& result, int64_t offset, History* history) {
  const Json* events = Member(result, "events");
  if (events == nullptr || !events->is_object()) return;
  const Json* dividends = Member(*events, "dividends");
  if (dividends != nullptr && dividends->is_object()) {
    // Events are appended in the object's own iteration order; they are not sorted by date here.
    for (auto it = dividends->begin(); it != dividends->end(); ++it) {
      if (!it->is_object()) continue;
      int32_t date = EventDate(it.key(), *it, offset);
      std::optional<double> amount = NumberField(*it, "amount", kStrict);
      if (date != 0 && amount) history->dividends.push_back(Dividend{date, *amount});
    }
  }
  const Json* splits = Member(*events, "splits");
  if (splits != nullptr && splits->is_object()) {
    for (auto it = splits->begin(); it != splits->end(); ++it) {
      if (!it->is_object()) continue;
      int32_t date = EventDate(it.key(), *it, offset);
      std::optional<double> numerator = NumberField(*it, "numerator", kStrict);
      std::optional<double> denominator = NumberField(*it, "denominator", kStrict);
      // A split needs both parts of its ratio; the splitRatio text is not read.
      if (date != 0 && numerator && denominator) {
        history->splits.push_back(Split{date, *numerator, *denominator});
      }
    }
  }
}

}  // namespace

SymbolQuote ParseYahooChartQuote(const std::string& body, const std::string& symbol) {
  SymbolQuote out;
  Json doc;
  const Json* result = nullptr;
  const Json* meta = ChartMeta(body, symbol, &doc, &result, &out.outcome, &out.error);
  if (meta == nullptr) return out;
  Quote& q = out.quote;
  q.price = NumberField(*meta, "regularMarketPrice", kStrict);
  // Only a numeric regularMarketPrice makes a quote; without it no other field is read.
  if (!q.price) {
    out.outcome = Outcome::kBadReply;
    out.error = "no regularMarketPrice";
    return out;
  }
  const Json* series = QuoteSeries(*result);
  // previousClose is preferred, with chartPreviousClose as the fallback.
  q.prev_close = NumberField(*meta, "previousClose", kStrict);
  if (!q.prev_close) q.prev_close = NumberField(*meta, "chartPreviousClose", kStrict);
  // The day's open has no meta field read here and comes only from the last non-null bar.
  q.open = LastOf(series, "open");
  q.day_high = NumberField(*meta, "regularMarketDayHigh", kStrict);
  if (!q.day_high) q.day_high = LastOf(series, "high");
  q.day_low = NumberField(*meta, "regularMarketDayLow", kStrict);
  if (!q.day_low) q.day_low = LastOf(series, "low");
  q.volume = NumberField(*meta, "regularMarketVolume", kStrict);
  if (!q.volume) q.volume = LastOf(series, "volume");
  q.year_high = NumberField(*meta, "fiftyTwoWeekHigh", kStrict);
  q.year_low = NumberField(*meta, "fiftyTwoWeekLow", kStrict);
  q.currency = TextField(*meta, "currency");
  q.exchange = TextField(*meta, "fullExchangeName");
  if (q.exchange.empty()) q.exchange = TextField(*meta, "exchangeName");
  q.name = TextField(*meta, "longName");
  q.short_name = TextField(*meta, "shortName");
  std::optional<int64_t> time = IntegerField(*meta, "regularMarketTime", kStrict);
  // The time is checked before the offset is added below, so values such as milliseconds or the
  // largest int64_t are refused here instead of reaching that addition.
  if (time && !PlausibleUnixTime(*time)) {
    out.outcome = Outcome::kBadReply;
    out.error = "regularMarketTime " + std::to_string(*time) + " is not a time in seconds";
    return out;
  }
  q.market_time = time.value_or(0);
  const int64_t offset = GmtOffset(*meta);
  // Example: 21:00 UTC with gmtoffset -18000 is 16:00 local, giving trade_minutes 960. Without a
  // positive time, trade_date and trade_minutes stay unset.
  if (q.market_time > 0) {
    int64_t local = q.market_time + offset;
    q.trade_date = DateOfUnix(local);
    q.trade_minutes = static_cast<int32_t>((local - UnixOfDate(q.trade_date)) / 60);
  }
  // Runs after every price field is set, since PriceDecimals counts from them; a usable priceHint
  // overrides it.
  q.decimals = DecimalsOf(*meta, PriceDecimals(q));
  q.filled_by = "chart";
  out.outcome = Outcome::kOk;
  return out;
}

HistoryReply ParseYahooChartHistory(const std::string& body, const std::string& symbol) {
  HistoryReply out;
  // Kept for the returns below that set no outcome; ChartMeta sets its own when it fails.
  out.outcome = Outcome::kBadReply;
  Json doc;
  const Json* result = nullptr;
  const Json* meta = ChartMeta(body, symbol, &doc, &result, &out.outcome, &out.error);
  if (meta == nullptr) return out;
  const int64_t offset = GmtOffset(*meta);
  const Json* stamps = Member(*result, "timestamp");
  // A missing or null timestamp list gives kOk with no bars; any other non-list is refused.
  if (stamps != nullptr && !stamps->is_array() && !stamps->is_null()) {
    out.outcome = Outcome::kBadReply;
    out.error = "timestamp is not a list";
    return out;
  }
  const Json* series = QuoteSeries(*result);
  const Json* adjusted = nullptr;
  if (const Json* indicators = Member(*result, "indicators")) {
    const Json* list = Member(*indicators, "adjclose");
    // Adjusted closes come from adjclose[0]; without it every adj_close stays unset.
    if (list != nullptr && list->is_array() && !list->empty()) adjusted = &(*list)[0];
  }
  size_t n = stamps != nullptr && stamps->is_array() ? stamps->size() : 0;
  for (size_t i = 0; i < n; ++i) {
    std::optional<double> t = NumberOf(&(*stamps)[i], kStrict);
    // A timestamp that is not a number or is out of range skips its index, but later indices still
    // pick the matching element of each series. The bound is checked in double before the cast, so
    // the cast stays in range.
    if (!t || *t <= 0 || *t > static_cast<double>(kLatestUnixTime)) continue;
    DayBar bar;
    // The cast drops fractional seconds; adding the offset puts the date on the exchange's clock.
    bar.date = DateOfUnix(static_cast<int64_t>(*t) + offset);
    bar.open = SeriesAt(series, "open", i);
    bar.high = SeriesAt(series, "high", i);
    bar.low = SeriesAt(series, "low", i);
    bar.close = SeriesAt(series, "close", i);
    bar.volume = SeriesAt(series, "volume", i);
    bar.adj_close = SeriesAt(adjusted, "adjclose", i);
    // Bars without a close are dropped, e.g. a day whose values are all null.
    if (bar.close) out.history.days.push_back(bar);
  }
  // Events take the same offset so their dates match the bars'.
  ReadEvents(*result, offset, &out.history);
  out.history.decimals = DecimalsOf(*meta, HistoryDecimals(out.history));
  out.outcome = Outcome::kOk;
  return out;
}

}  // namespace gateway
