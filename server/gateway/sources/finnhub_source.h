// Finnhub's REST service (a key from FINNHUB_API_KEY, sent as the header "X-Finnhub-Token: KEY"),
// US shares only, one symbol a request:
//   quotes        /api/v1/quote?symbol=MSFT
//   fundamentals  /api/v1/stock/metric?symbol=MSFT&metric=all and /api/v1/stock/profile2?symbol=MSFT
//                 (what the quote lacks: kept a day per symbol, fetched within a budget of
//                 their own)
// No history: the service's daily candles are a paid endpoint for shares, so histories go to
// the next source.
#ifndef TNV_SERVER_GATEWAY_SOURCES_FINNHUB_SOURCE_H_
#define TNV_SERVER_GATEWAY_SOURCES_FINNHUB_SOURCE_H_

#include <map>
#include <mutex>

#include "server/gateway/pacer.h"
#include "server/gateway/source.h"

namespace gateway {

class FinnhubSource final : public Source {
 public:
  FinnhubSource();
  const char* name() const override { return "finnhub"; }
  bool Accepts(const std::string& symbol) const override;
  size_t max_batch() const override { return 1; }
  QuoteBatch FetchQuotes(const std::vector<std::string>& symbols, Upstream& upstream) override;
  QuoteBatch Enrich(const QuoteBatch& answered, Upstream& upstream) override;
  HistoryReply FetchHistory(const std::string& symbol, int32_t first_day, int32_t last_day,
                            Upstream& upstream) override;
  bool Offers(Series) const override { return false; }

 private:
  struct Fundamentals {
    Quote values;
    std::string parts;       // "+metric+profile": the replies that gave them
    int64_t fetched_ms = 0;  // steady clock
  };

  // Adds the symbol's fundamentals to quote: without fetch those known (however old), asking
  // nothing; with it, fetched when missing or out of date and the budget allows. Whether
  // quote changed.
  bool AddFundamentals(const std::string& symbol, const std::string& form, Quote* quote,
                       Upstream& upstream, bool fetch);
  // Both replies for form; false when the service failed for them as a whole.
  bool FetchFundamentals(const std::string& form, Upstream& upstream, Fundamentals* fundamentals);

  std::mutex mutex_;  // guards the fundamentals and their pacing
  std::map<std::string, Fundamentals> fundamentals_;
  Pacer pacer_;
  int64_t held_until_ms_ = 0;
};

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_SOURCES_FINNHUB_SOURCE_H_
