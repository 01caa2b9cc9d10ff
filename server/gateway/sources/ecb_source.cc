#include "server/gateway/sources/ecb_source.h"

#include <chrono>
#include <ctime>

#include "server/gateway/calendar.h"
#include "server/gateway/symbol_forms.h"

namespace gateway {

namespace {

constexpr size_t kDailyBodyLimit = 256u << 10;
constexpr size_t kRecentBodyLimit = 2u << 20;
constexpr size_t kFullBodyLimit = 48u << 20;
constexpr int64_t kRecentDays = 85;             // ranges served from the 90-day file
constexpr int64_t kHistoryFileSeconds = 3600;   // a history file serves this long
constexpr int64_t kPublishedUtcSeconds = 15 * 3600;  // 16:00 CET
constexpr int32_t kPublishedCetMinutes = 16 * 60;
constexpr int kDecimals = 4;

int64_t SteadySeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::steady_clock::now().time_since_epoch()).count() + 1;
}

Quote PairQuote(const RateDay& day, const std::string& base, const std::string& quote, double rate) {
  Quote q;
  q.price = rate;
  q.currency = quote;
  q.name = base + "/" + quote + " reference";
  q.exchange = "ECB";
  q.market_time = UnixOfDate(day.date) + kPublishedUtcSeconds;
  q.trade_date = day.date;
  q.trade_minutes = kPublishedCetMinutes;
  q.decimals = kDecimals;
  return q;
}

}  // namespace

bool EcbSource::Accepts(const std::string& symbol) const {
  std::string base, quote;
  return CurrencyPair(symbol, &base, &quote) && EcbCurrency(base) && EcbCurrency(quote);
}

QuoteBatch EcbSource::FetchQuotes(const std::vector<std::string>& symbols, Upstream& upstream) {
  QuoteBatch batch;
  HttpReply reply = upstream.Get("/stats/eurofxref/eurofxref-daily.xml", kDailyBodyLimit);
  batch.outcome = ClassifyReply(reply, &batch.error);
  if (ServiceLevel(batch.outcome)) {
    batch.retry_after_ms = reply.retry_after_ms;
    return batch;
  }
  std::vector<RateDay> days;
  std::string error;
  bool parsed = reply.status == 200 && ParseEcbRates(reply.body, &days, &error);
  if (reply.status != 200) error = "HTTP " + std::to_string(reply.status);
  for (const std::string& symbol : symbols) {
    SymbolQuote& out = batch.symbols[symbol];
    std::string base, quote;
    if (!parsed) {
      out = SymbolQuote{Outcome::kBadReply, Quote(), error};
    } else if (!CurrencyPair(symbol, &base, &quote)) {
      out = SymbolQuote{Outcome::kUnknown, Quote(), "not a currency pair"};
    } else if (std::optional<double> rate = CrossRate(days.front(), base, quote)) {
      out = SymbolQuote{Outcome::kOk, PairQuote(days.front(), base, quote, *rate), ""};
    } else {
      out = SymbolQuote{Outcome::kUnknown, Quote(), "no reference rate for " + symbol.substr(0, 6)};
    }
  }
  return batch;
}

HistoryReply EcbSource::FetchHistory(const std::string& symbol, int32_t first_day,
                                     int32_t last_day, Upstream& upstream) {
  HistoryReply out;
  std::string base, quote;
  if (!CurrencyPair(symbol, &base, &quote)) {
    out.outcome = Outcome::kUnknown;
    out.error = "not a currency pair";
    return out;
  }
  int64_t recent_start = static_cast<int64_t>(time(nullptr)) - kRecentDays * 86400;
  bool recent = UnixOfDate(first_day) >= recent_start;
  std::lock_guard<std::mutex> lock(mutex_);
  HistoryFile& file = recent ? recent_ : full_;
  int64_t now = SteadySeconds();
  if (file.fetched == 0 || now - file.fetched >= kHistoryFileSeconds) {
    HttpReply reply = upstream.Get(recent ? "/stats/eurofxref/eurofxref-hist-90d.xml"
                                          : "/stats/eurofxref/eurofxref-hist.xml",
                                   recent ? kRecentBodyLimit : kFullBodyLimit);
    out.outcome = ClassifyReply(reply, &out.error);
    if (ServiceLevel(out.outcome)) {
      out.retry_after_ms = reply.retry_after_ms;
      return out;
    }
    std::vector<RateDay> days;
    if (reply.status != 200) {
      out.outcome = Outcome::kBadReply;
      out.error = "HTTP " + std::to_string(reply.status);
      return out;
    }
    if (!ParseEcbRates(reply.body, &days, &out.error)) {
      out.outcome = Outcome::kBadReply;
      return out;
    }
    file.days = std::move(days);
    file.fetched = now;
  }
  out.history.decimals = kDecimals;
  bool any_rate = false;
  for (const RateDay& day : file.days) {
    std::optional<double> rate = CrossRate(day, base, quote);
    any_rate = any_rate || rate.has_value();
    if (!rate || day.date < first_day || day.date > last_day) continue;
    DayBar bar;
    bar.date = day.date;
    bar.open = bar.high = bar.low = bar.close = bar.adj_close = *rate;
    out.history.days.push_back(bar);
  }
  out.outcome = any_rate ? Outcome::kOk : Outcome::kUnknown;
  if (!any_rate) out.error = "no reference rate for " + symbol.substr(0, 6);
  return out;
}

}  // namespace gateway
