#include "server/gateway/sources/yahoo_source.h"

#include <algorithm>
#include <chrono>
#include <cstddef>

#include "server/gateway/calendar.h"
#include "server/gateway/symbol_forms.h"
#include "server/gateway/sources/yahoo_chart.h"
#include "server/gateway/sources/yahoo_quote.h"
#include "server/gateway/sources/yahoo_spark.h"
#include "server/gateway/ticker_trend.h"
#include "server/text/percent_encoded.h"

namespace gateway {

namespace {

constexpr size_t kQuoteBodyLimit = 1u << 20;    // a one-day chart is a few kilobytes
constexpr size_t kBatchBodyLimit = 4u << 20;    // 50 quotes of about 3 KB
constexpr size_t kHistoryBodyLimit = 8u << 20;  // decades of daily bars
constexpr int64_t kDay = 86400;
constexpr size_t kQuoteBatch = 50;              // symbols in one request to the quote service
constexpr int64_t kChartPathMs = 15 * 60 * 1000;  // after a failed handshake
constexpr int64_t kSummaryTtlMs = 24 * 3600 * 1000;
constexpr int kSummariesPerMinute = 30;         // a quarter of the service's default pacing
constexpr int64_t kSummaryHoldMs = 60 * 1000;   // after a summary request failed
constexpr size_t kMaxSummaries = 10000;
constexpr int64_t kClosesTtlMs = 24 * 3600 * 1000;
constexpr size_t kSparkBatch = 20;              // symbols the spark service takes at once
constexpr int kSparksPerMinute = 10;
constexpr int64_t kSparkHoldMs = 60 * 1000;     // after a spark request failed
constexpr size_t kMaxCloses = 10000;
constexpr char kSparkRange[] = "&range=10d&interval=1d";  // seven trading days or more
constexpr char kSummaryModules[] = "defaultKeyStatistics,financialData,summaryDetail,calendarEvents";

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Summaries and trends go with the quote service's quotes, not with the chart path's.
bool FromQuoteService(const SymbolQuote& s) {
  return s.outcome == Outcome::kOk && s.quote.filled_by.compare(0, 5, "quote") == 0;
}

// The summary's values where the quote has none.
void AddSummary(const Quote& s, Quote* q) {
  for (std::optional<double> Quote::*m :
       {&Quote::peg, &Quote::float_shares, &Quote::shares, &Quote::price_book, &Quote::eps,
        &Quote::eps_next_year, &Quote::ebitda, &Quote::target_price, &Quote::price_sales,
        &Quote::dividend, &Quote::pe, &Quote::market_cap, &Quote::avg_volume, &Quote::dividend_yield}) {
    if (!(q->*m) && s.*m) q->*m = s.*m;
  }
  if (q->ex_dividend_date == 0) q->ex_dividend_date = s.ex_dividend_date;
  if (q->dividend_pay_date == 0) q->dividend_pay_date = s.dividend_pay_date;
  if (q->filled_by.find("+summary") == std::string::npos) q->filled_by += "+summary";
}

}  // namespace

YahooSource::YahooSource()
    : summary_pacer_(kSummariesPerMinute, 0), spark_pacer_(kSparksPerMinute, 0) {}

bool YahooSource::Accepts(const std::string& symbol) const {
  std::string escaped;
  return EscapedSymbol(symbol, &escaped);
}

// A batch while the quote service may serve; on the chart path one symbol a request.
size_t YahooSource::max_batch() const { return chart_path_.load() ? 1 : kQuoteBatch; }

QuoteBatch YahooSource::FetchQuotes(const std::vector<std::string>& symbols, Upstream& upstream) {
  QuoteBatch batch;
  if (!chart_path_.load() && ServiceQuotes(symbols, upstream, &batch)) {
    if (ServiceLevel(batch.outcome)) return batch;
    // A symbol that the quote service left out is asked of the chart service, which says
    // whether it knows it.
    std::vector<std::string> missing;
    for (const std::string& s : symbols) {
      if (batch.symbols.count(s) == 0) missing.push_back(s);
    }
    if (!missing.empty()) {
      QuoteBatch charts = ChartQuotes(missing, missing.size(), upstream);
      if (ServiceLevel(charts.outcome)) return charts;
      for (auto& c : charts.symbols) batch.symbols[c.first] = std::move(c.second);
    }
    // What is known already goes with the quotes; Enrich asks for the rest.
    AddSummaries(&batch, upstream, nullptr);
    AddTrends(&batch, upstream, nullptr);
    return batch;
  }
  // No session: the chart service asks one symbol per paced request; the rest of a batch
  // taken before that was known goes back to the queue.
  return ChartQuotes(symbols, 1, upstream);
}

bool YahooSource::ServiceQuotes(const std::vector<std::string>& symbols, Upstream& upstream,
                                QuoteBatch* batch) {
  std::string list;
  std::vector<std::string> asked;
  for (const std::string& symbol : symbols) {
    std::string escaped;
    if (!EscapedSymbol(symbol, &escaped)) {
      batch->symbols[symbol] = SymbolQuote{Outcome::kUnknown, Quote(), "no Yahoo form"};
      continue;
    }
    list += (list.empty() ? "" : ",") + escaped;
    asked.push_back(symbol);
  }
  if (asked.empty()) return true;
  for (int attempt = 0; attempt < 2; ++attempt) {
    HttpRequest request;
    std::string crumb;
    {
      std::lock_guard<std::mutex> lock(session_mutex_);
      if (chart_path_.load()) return false;
      if (!session_.open()) {
        std::string error;
        if (!session_.Open(upstream, &error)) {
          // Without a crumb the chart service serves, for a while, what it can.
          chart_until_ms_ = SteadyMs() + kChartPathMs;
          chart_path_ = true;
          return false;
        }
      }
      crumb = session_.crumb();
      request.headers = session_.Headers();
    }
    HttpReply reply = upstream.Send(
        "/v7/finance/quote?symbols=" + list + "&crumb=" + textform::PercentEncoded(crumb), request,
        kBatchBodyLimit);
    if (reply.complete && IsRefusedSession(reply.status, reply.body)) {
      // The crumb is no longer good ("Invalid Crumb", 401): a new session, once.
      std::lock_guard<std::mutex> lock(session_mutex_);
      if (session_.crumb() == crumb) {
        session_.Close();
      }
      continue;
    }
    batch->outcome = ClassifyReply(reply, &batch->error);
    if (ServiceLevel(batch->outcome)) {
      batch->retry_after_ms = reply.retry_after_ms;
      batch->symbols.clear();
      return true;
    }
    QuoteBatch parsed = ParseYahooQuotes(reply.body, asked);
    if (ServiceLevel(parsed.outcome)) {
      *batch = parsed;
      return true;
    }
    for (auto& s : parsed.symbols) batch->symbols[s.first] = std::move(s.second);
    return true;
  }
  std::lock_guard<std::mutex> lock(session_mutex_);
  chart_until_ms_ = SteadyMs() + kChartPathMs;
  chart_path_ = true;
  return false;
}

QuoteBatch YahooSource::Enrich(const QuoteBatch& answered, Upstream& upstream) {
  QuoteBatch batch = answered;
  std::set<std::string> changed;
  AddSummaries(&batch, upstream, &changed);
  AddTrends(&batch, upstream, &changed);
  QuoteBatch out;
  for (const std::string& symbol : changed) out.symbols[symbol] = std::move(batch.symbols[symbol]);
  return out;
}

void YahooSource::AddSummaries(QuoteBatch* batch, Upstream& upstream,
                               std::set<std::string>* fetched) {
  std::string crumb;
  std::vector<std::string> headers;
  {
    std::lock_guard<std::mutex> lock(session_mutex_);
    if (!session_.open()) return;
    crumb = session_.crumb();
    headers = session_.Headers();
  }
  for (auto& entry : batch->symbols) {
    SymbolQuote& s = entry.second;
    // Shares have the fundamentals (and a market value); pairs, indices and futures none.
    if (!FromQuoteService(s) || !s.quote.market_cap) continue;
    Summary summary;
    bool wanted = false;
    {
      std::lock_guard<std::mutex> lock(summary_mutex_);
      int64_t now = SteadyMs();
      auto it = summaries_.find(entry.first);
      if (fetched == nullptr) {
        if (it == summaries_.end()) continue;
        summary = it->second;  // an old one beats none
      } else if (it != summaries_.end() && now - it->second.fetched_ms < kSummaryTtlMs) {
        continue;  // went with the quote
      } else if (now >= summaries_held_until_ms_ && summary_pacer_.Take(now, 1) == 0) {
        wanted = true;
      } else {
        continue;
      }
    }
    if (wanted) {
      std::string escaped;
      EscapedSymbol(entry.first, &escaped);
      HttpRequest request;
      request.headers = headers;
      HttpReply reply = upstream.Send("/v10/finance/quoteSummary/" + escaped + "?modules=" +
                                          kSummaryModules + "&crumb=" + textform::PercentEncoded(crumb),
                                      request, kQuoteBodyLimit);
      std::string error;
      Outcome outcome = ClassifyReply(reply, &error);
      if (outcome == Outcome::kOk && !IsRefusedSession(reply.status, reply.body)) {
        outcome = ParseYahooSummary(reply.body, &summary.values, &error);
      } else if (outcome == Outcome::kOk) {
        outcome = Outcome::kFailed;
      }
      std::lock_guard<std::mutex> lock(summary_mutex_);
      if (outcome != Outcome::kOk) {
        // The quotes stand without; the summaries wait a while.
        if (outcome != Outcome::kUnknown) summaries_held_until_ms_ = SteadyMs() + kSummaryHoldMs;
        continue;
      }
      summary.fetched_ms = SteadyMs();
      if (summaries_.size() >= kMaxSummaries && summaries_.count(entry.first) == 0) {
        auto oldest = summaries_.begin();
        for (auto it = summaries_.begin(); it != summaries_.end(); ++it) {
          if (it->second.fetched_ms < oldest->second.fetched_ms) oldest = it;
        }
        summaries_.erase(oldest);
      }
      summaries_[entry.first] = summary;
      fetched->insert(entry.first);
    }
    AddSummary(summary.values, &s.quote);
  }
}

void YahooSource::AddTrends(QuoteBatch* batch, Upstream& upstream,
                            std::set<std::string>* fetched) {
  std::vector<std::string> wanted;
  if (fetched != nullptr) {
    std::lock_guard<std::mutex> lock(closes_mutex_);
    int64_t now = SteadyMs();
    for (const auto& entry : batch->symbols) {
      if (!FromQuoteService(entry.second)) continue;
      auto it = closes_.find(entry.first);
      if (it == closes_.end() || now - it->second.fetched_ms >= kClosesTtlMs) wanted.push_back(entry.first);
    }
  }
  for (size_t from = 0; from < wanted.size(); from += kSparkBatch) {
    std::vector<std::string> part(wanted.begin() + static_cast<std::ptrdiff_t>(from),
                                  wanted.begin() + static_cast<std::ptrdiff_t>(
                                                       std::min(wanted.size(), from + kSparkBatch)));
    if (!FetchCloses(part, upstream)) break;  // the older closes, where known, serve the rest
  }
  std::lock_guard<std::mutex> lock(closes_mutex_);
  for (auto& entry : batch->symbols) {
    SymbolQuote& s = entry.second;
    auto it = closes_.find(entry.first);
    if (!FromQuoteService(s) || it == closes_.end()) continue;
    // Enrich adds only the trends it fetched; the known ones went with the quotes.
    if (fetched != nullptr && std::find(wanted.begin(), wanted.end(), entry.first) == wanted.end()) {
      continue;
    }
    std::string trend = TickerTrend(it->second.closes, it->second.decimals >= 0
                                                           ? it->second.decimals
                                                           : s.quote.decimals);
    if (trend == s.quote.trend) continue;
    s.quote.trend = trend;
    if (s.quote.filled_by.find("+spark") == std::string::npos) s.quote.filled_by += "+spark";
    if (fetched != nullptr) fetched->insert(entry.first);
  }
}

bool YahooSource::FetchCloses(const std::vector<std::string>& symbols, Upstream& upstream) {
  {
    std::lock_guard<std::mutex> lock(closes_mutex_);
    int64_t now = SteadyMs();
    if (now < sparks_held_until_ms_ || spark_pacer_.Take(now, 1) != 0) return false;
  }
  std::string list;
  for (const std::string& symbol : symbols) {
    std::string escaped;
    EscapedSymbol(symbol, &escaped);
    list += (list.empty() ? "" : ",") + escaped;
  }
  HttpReply reply = upstream.Get("/v8/finance/spark?symbols=" + list + kSparkRange, kQuoteBodyLimit);
  std::string error;
  SparkReply spark;
  spark.outcome = ClassifyReply(reply, &error);
  if (spark.outcome == Outcome::kOk) spark = ParseYahooSpark(reply.body, symbols);
  std::lock_guard<std::mutex> lock(closes_mutex_);
  int64_t now = SteadyMs();
  if (spark.outcome != Outcome::kOk) {
    // The quotes stand without their trends; the spark service waits a while.
    sparks_held_until_ms_ = now + kSparkHoldMs;
    return false;
  }
  for (const auto& s : spark.symbols) {
    if (s.second.outcome != Outcome::kOk && s.second.outcome != Outcome::kUnknown) continue;
    if (closes_.size() >= kMaxCloses && closes_.count(s.first) == 0) {
      auto oldest = closes_.begin();
      for (auto it = closes_.begin(); it != closes_.end(); ++it) {
        if (it->second.fetched_ms < oldest->second.fetched_ms) oldest = it;
      }
      closes_.erase(oldest);
    }
    // An unknown symbol is kept without closes, so that it is not asked again within the day.
    closes_[s.first] = Closes{s.second.closes, s.second.decimals, now};
  }
  return true;
}

QuoteBatch YahooSource::ChartQuotes(const std::vector<std::string>& symbols, size_t most,
                                    Upstream& upstream) {
  {
    std::lock_guard<std::mutex> lock(session_mutex_);
    if (chart_path_.load() && SteadyMs() >= chart_until_ms_) chart_path_ = false;  // try again
  }
  QuoteBatch batch;
  size_t asked = 0;
  for (const std::string& symbol : symbols) {
    std::string escaped;
    if (!EscapedSymbol(symbol, &escaped)) {
      batch.symbols[symbol] = SymbolQuote{Outcome::kUnknown, Quote(), "no Yahoo form"};
      continue;
    }
    if (asked == most) {
      batch.symbols[symbol] = SymbolQuote{Outcome::kDeferred, Quote(), ""};
      continue;
    }
    ++asked;
    HttpReply reply = upstream.Get("/v8/finance/chart/" + escaped + "?range=1d&interval=1d",
                                   kQuoteBodyLimit);
    batch.outcome = ClassifyReply(reply, &batch.error);
    if (ServiceLevel(batch.outcome)) {
      batch.retry_after_ms = reply.retry_after_ms;
      batch.symbols.clear();
      return batch;
    }
    SymbolQuote quote = ParseYahooChartQuote(reply.body, symbol);
    if (ServiceLevel(quote.outcome)) {
      batch.outcome = quote.outcome;
      batch.error = quote.error;
      batch.symbols.clear();
      return batch;
    }
    batch.symbols[symbol] = std::move(quote);
  }
  return batch;
}

HistoryReply YahooSource::FetchHistory(const std::string& symbol, int32_t first_day,
                                       int32_t last_day, Upstream& upstream) {
  return FetchSeries(symbol, Series::kDaily, first_day, last_day, upstream);
}

HistoryReply YahooSource::FetchSeries(const std::string& symbol, Series series, int32_t first_day,
                                      int32_t last_day, Upstream& upstream) {
  HistoryReply out;
  std::string escaped;
  if (!EscapedSymbol(symbol, &escaped)) {
    out.outcome = Outcome::kUnknown;
    out.error = "no Yahoo form";
    return out;
  }
  // A day around the range, since bars carry the exchange's time; the parser's dates are
  // filtered to the range afterwards.
  int64_t from = UnixOfDate(first_day) - kDay;
  int64_t to = UnixOfDate(last_day) + 2 * kDay;
  std::string what = "&interval=1d&events=history";
  if (series == Series::kWeekly) what = "&interval=1wk&events=history";
  if (series == Series::kMonthly) what = "&interval=1mo&events=history";
  if (series == Series::kDividends || series == Series::kSplits) what = "&interval=1d&events=div,splits";
  HttpReply reply = upstream.Get("/v8/finance/chart/" + escaped + "?period1=" +
                                     std::to_string(from) + "&period2=" + std::to_string(to) +
                                     what + "&includeAdjustedClose=true",
                                 kHistoryBodyLimit);
  out.outcome = ClassifyReply(reply, &out.error);
  if (ServiceLevel(out.outcome)) {
    out.retry_after_ms = reply.retry_after_ms;
    return out;
  }
  return ParseYahooChartHistory(reply.body, symbol);
}

}  // namespace gateway
