// Yahoo's public services (unofficial, for personal use). Quotes come from the quote service,
// many symbols a request, with a session (yahoo_session.h):
//   quotes    /v7/finance/quote?symbols=A,B,C&crumb=CRUMB
//   summary   /v10/finance/quoteSummary/A?modules=...&crumb=CRUMB   (a share's fundamentals
//             that the quote service lacks: kept a day, fetched within a budget of their own)
//   closes    /v8/finance/spark?symbols=A,B,C&range=10d&interval=1d   (the last daily closes,
//             for the ticker's trend: up to 20 symbols a request, kept a day, fetched within a
//             budget of their own)
// and, while no session can be had, from the chart service, one symbol a request:
//   quotes    /v8/finance/chart/SYMBOL?range=1d&interval=1d
//   history   /v8/finance/chart/SYMBOL?period1=UNIX&period2=UNIX&interval=1d&events=history
//             (interval=1wk or 1mo for weekly or monthly bars; events=div,splits for dividends
//             and splits)
// Symbols go in the library's own form, which is Yahoo's.
#ifndef TNV_SERVER_GATEWAY_SOURCES_YAHOO_SOURCE_H_
#define TNV_SERVER_GATEWAY_SOURCES_YAHOO_SOURCE_H_

#include <atomic>
#include <map>
#include <mutex>
#include <set>

#include "server/gateway/pacer.h"
#include "server/gateway/source.h"
#include "server/gateway/sources/yahoo_session.h"

namespace gateway {

class YahooSource final : public Source {
 public:
  YahooSource();
  const char* name() const override { return "yahoo"; }
  bool Accepts(const std::string& symbol) const override;
  // Many symbols while the quote service may serve; one on the chart path.
  size_t max_batch() const override;
  QuoteBatch FetchQuotes(const std::vector<std::string>& symbols, Upstream& upstream) override;
  QuoteBatch Enrich(const QuoteBatch& answered, Upstream& upstream) override;
  HistoryReply FetchHistory(const std::string& symbol, int32_t first_day, int32_t last_day,
                            Upstream& upstream) override;
  bool Offers(Series) const override { return true; }
  HistoryReply FetchSeries(const std::string& symbol, Series series, int32_t first_day,
                           int32_t last_day, Upstream& upstream) override;

 private:
  struct Summary {
    Quote values;
    int64_t fetched_ms = 0;  // steady clock
  };

  // The chart service's quotes of at most `most` symbols of symbols; the others deferred.
  QuoteBatch ChartQuotes(const std::vector<std::string>& symbols, size_t most, Upstream& upstream);
  // The quote service's batch; false when the session is refused even after a new one.
  bool ServiceQuotes(const std::vector<std::string>& symbols, Upstream& upstream, QuoteBatch* batch);
  // The summaries, and below the trends, of batch's quotes: without fetched, those known
  // (however old), asking nothing; with it, those missing or out of date, asked for within
  // their budget, each symbol whose quote they changed added to fetched.
  void AddSummaries(QuoteBatch* batch, Upstream& upstream, std::set<std::string>* fetched);
  // The trend of each quote of batch from its daily closes; a quote stands without one.
  void AddTrends(QuoteBatch* batch, Upstream& upstream, std::set<std::string>* fetched);
  // Asks the spark service for the closes of symbols and keeps them; false when the service
  // gave none.
  bool FetchCloses(const std::vector<std::string>& symbols, Upstream& upstream);

  std::mutex session_mutex_;   // one handshake at a time; guards the session
  YahooSession session_;
  int64_t chart_until_ms_ = 0;  // no session could be had: the chart path until then
  std::atomic<bool> chart_path_{false};

  std::mutex summary_mutex_;   // guards the summaries and their pacing
  std::map<std::string, Summary> summaries_;
  Pacer summary_pacer_;
  int64_t summaries_held_until_ms_ = 0;

  struct Closes {
    std::vector<double> closes;  // oldest first; none for a symbol the service has no data of
    int decimals = -1;
    int64_t fetched_ms = 0;  // steady clock
  };
  std::mutex closes_mutex_;    // guards the closes and their pacing
  std::map<std::string, Closes> closes_;
  Pacer spark_pacer_;
  int64_t sparks_held_until_ms_ = 0;
};

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_SOURCES_YAHOO_SOURCE_H_
