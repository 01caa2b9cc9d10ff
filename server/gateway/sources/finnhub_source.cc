#include "server/gateway/sources/finnhub_source.h"

#include <chrono>

#include "server/gateway/symbol_forms.h"
#include "server/gateway/sources/finnhub_reply.h"

namespace gateway {

namespace {

constexpr size_t kBodyLimit = 1u << 20;  // a quote is 100 bytes, all metrics some 50 KB
constexpr int64_t kFundamentalsTtlMs = 24 * 3600 * 1000;
// Requests a minute for fundamentals (two a symbol), besides the quotes' pacing: a tenth of
// the free plan's 60, which counts both.
constexpr int kFundamentalsPerMinute = 6;
constexpr int64_t kHoldMs = 60 * 1000;  // after a fundamentals request failed
constexpr size_t kMaxSymbols = 10000;

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ClassifyReply's outcome, except that a 429 goes to the parser, which gives the service's
// own words for its limit.
Outcome Screen(const HttpReply& reply, std::string* error) {
  if (reply.complete && reply.status == 429) return Outcome::kOk;
  return ClassifyReply(reply, error);
}

// The fundamentals' values where the quote has none.
void AddValues(const Quote& f, const std::string& parts, Quote* q) {
  for (std::optional<double> Quote::*m :
       {&Quote::year_high, &Quote::year_low, &Quote::avg_volume, &Quote::market_cap,
        &Quote::shares, &Quote::pe, &Quote::eps, &Quote::dividend, &Quote::dividend_yield,
        &Quote::price_book, &Quote::price_sales}) {
    if (!(q->*m) && f.*m) q->*m = f.*m;
  }
  for (std::string Quote::*m : {&Quote::name, &Quote::exchange, &Quote::currency}) {
    if ((q->*m).empty()) q->*m = f.*m;
  }
  if (q->filled_by.find(parts) == std::string::npos) q->filled_by += parts;
}

}  // namespace

FinnhubSource::FinnhubSource() : pacer_(kFundamentalsPerMinute, 0) {}

bool FinnhubSource::Accepts(const std::string& symbol) const {
  std::string form;
  return FinnhubForm(symbol, &form);
}

QuoteBatch FinnhubSource::FetchQuotes(const std::vector<std::string>& symbols, Upstream& upstream) {
  QuoteBatch batch;
  for (const std::string& symbol : symbols) {
    std::string form;
    if (!FinnhubForm(symbol, &form)) {
      batch.symbols[symbol] = SymbolQuote{Outcome::kUnknown, Quote(), "no Finnhub form"};
      continue;
    }
    HttpReply reply = upstream.Get("/api/v1/quote?symbol=" + form, kBodyLimit);
    batch.outcome = Screen(reply, &batch.error);
    if (ServiceLevel(batch.outcome)) {
      batch.retry_after_ms = reply.retry_after_ms;
      batch.symbols.clear();
      return batch;
    }
    SymbolQuote quote = ParseFinnhubQuote(reply.status, reply.body);
    if (ServiceLevel(quote.outcome)) {
      batch.outcome = quote.outcome;
      batch.error = quote.error;
      batch.retry_after_ms = reply.retry_after_ms;
      batch.symbols.clear();
      return batch;
    }
    // Known fundamentals go with the quote; Enrich asks for the rest.
    if (quote.outcome == Outcome::kOk) AddFundamentals(symbol, form, &quote.quote, upstream, false);
    batch.symbols[symbol] = std::move(quote);
  }
  return batch;
}

QuoteBatch FinnhubSource::Enrich(const QuoteBatch& answered, Upstream& upstream) {
  QuoteBatch out;
  for (const auto& entry : answered.symbols) {
    std::string form;
    if (entry.second.outcome != Outcome::kOk || !FinnhubForm(entry.first, &form)) continue;
    SymbolQuote quote = entry.second;
    if (AddFundamentals(entry.first, form, &quote.quote, upstream, true)) {
      out.symbols[entry.first] = std::move(quote);
    }
  }
  return out;
}

bool FinnhubSource::AddFundamentals(const std::string& symbol, const std::string& form,
                                    Quote* quote, Upstream& upstream, bool fetch) {
  Fundamentals fundamentals;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const int64_t now = SteadyMs();
    auto it = fundamentals_.find(symbol);
    if (!fetch) {
      if (it == fundamentals_.end()) return false;
      fundamentals = it->second;  // an old one beats none
      AddValues(fundamentals.values, fundamentals.parts, quote);
      return true;
    }
    if (it != fundamentals_.end() && now - it->second.fetched_ms < kFundamentalsTtlMs) return false;
    if (now < held_until_ms_ || pacer_.Take(now, 2) != 0) return false;
  }
  {
    bool fetched = FetchFundamentals(form, upstream, &fundamentals);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!fetched) {
      // The quote stands without; the fundamentals wait a while.
      held_until_ms_ = SteadyMs() + kHoldMs;
      return false;
    } else {
      fundamentals.fetched_ms = SteadyMs();
      if (fundamentals_.size() >= kMaxSymbols && fundamentals_.count(symbol) == 0) {
        auto oldest = fundamentals_.begin();
        for (auto it = fundamentals_.begin(); it != fundamentals_.end(); ++it) {
          if (it->second.fetched_ms < oldest->second.fetched_ms) oldest = it;
        }
        fundamentals_.erase(oldest);
      }
      fundamentals_[symbol] = fundamentals;
    }
  }
  AddValues(fundamentals.values, fundamentals.parts, quote);
  return true;
}

bool FinnhubSource::FetchFundamentals(const std::string& form, Upstream& upstream,
                                      Fundamentals* fundamentals) {
  struct Part {
    const char* name;
    std::string path;
    Outcome (*parse)(int, const std::string&, Quote*, std::string*);
  } parts[] = {
      {"metric", "/api/v1/stock/metric?symbol=" + form + "&metric=all", ParseFinnhubMetrics},
      {"profile", "/api/v1/stock/profile2?symbol=" + form, ParseFinnhubProfile},
  };
  for (const Part& part : parts) {
    HttpReply reply = upstream.Get(part.path, kBodyLimit);
    std::string error;
    Outcome outcome = Screen(reply, &error);
    if (outcome == Outcome::kOk) outcome = part.parse(reply.status, reply.body, &fundamentals->values, &error);
    if (ServiceLevel(outcome)) return false;
    // A symbol without metrics or a profile (a fund, say) keeps what the other reply gave.
    if (outcome == Outcome::kOk) fundamentals->parts += std::string("+") + part.name;
  }
  return true;
}

HistoryReply FinnhubSource::FetchHistory(const std::string&, int32_t, int32_t, Upstream&) {
  HistoryReply out;
  out.outcome = Outcome::kFailed;
  out.error = "no history from Finnhub: its daily candles are a paid service";
  return out;
}

}  // namespace gateway
