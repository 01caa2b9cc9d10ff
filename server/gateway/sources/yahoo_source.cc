#include "server/gateway/sources/yahoo_source.h"

#include "server/gateway/calendar.h"
#include "server/gateway/symbol_forms.h"
#include "server/gateway/sources/yahoo_chart.h"

namespace gateway {

namespace {

constexpr size_t kQuoteBodyLimit = 1u << 20;    // a one-day chart is a few kilobytes
constexpr size_t kHistoryBodyLimit = 8u << 20;  // decades of daily bars
constexpr int64_t kDay = 86400;

}  // namespace

bool YahooSource::Accepts(const std::string& symbol) const {
  std::string escaped;
  return EscapedSymbol(symbol, &escaped);
}

QuoteBatch YahooSource::FetchQuotes(const std::vector<std::string>& symbols, Upstream& upstream) {
  QuoteBatch batch;
  for (const std::string& symbol : symbols) {
    std::string escaped;
    if (!EscapedSymbol(symbol, &escaped)) {
      batch.symbols[symbol] = SymbolQuote{Outcome::kUnknown, Quote(), "no Yahoo form"};
      continue;
    }
    HttpReply reply = upstream.Get("/v8/finance/chart/" + escaped + "?range=1d&interval=1d",
                                   kQuoteBodyLimit);
    batch.outcome = ClassifyReply(reply, &batch.error);
    if (ServiceLevel(batch.outcome)) {
      batch.retry_after_ms = reply.retry_after_ms;
      batch.symbols.clear();
      return batch;
    }
    batch.symbols[symbol] = ParseYahooChartQuote(reply.body, symbol);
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
