// Yahoo's public chart service (unofficial, for personal use): one symbol per request,
//   quotes   /v8/finance/chart/SYMBOL?range=1d&interval=1d
//   history  /v8/finance/chart/SYMBOL?period1=UNIX&period2=UNIX&interval=1d&events=history
//            (interval=1wk or 1mo for weekly or monthly bars; events=div,splits for dividends
//            and splits)
// Symbols go in the library's own form, which is Yahoo's.
#ifndef TNV_SERVER_GATEWAY_SOURCES_YAHOO_SOURCE_H_
#define TNV_SERVER_GATEWAY_SOURCES_YAHOO_SOURCE_H_

#include "server/gateway/source.h"

namespace gateway {

class YahooSource final : public Source {
 public:
  const char* name() const override { return "yahoo"; }
  bool Accepts(const std::string& symbol) const override;
  size_t max_batch() const override { return 1; }
  QuoteBatch FetchQuotes(const std::vector<std::string>& symbols, Upstream& upstream) override;
  HistoryReply FetchHistory(const std::string& symbol, int32_t first_day, int32_t last_day,
                            Upstream& upstream) override;
  bool Offers(Series) const override { return true; }
  HistoryReply FetchSeries(const std::string& symbol, Series series, int32_t first_day,
                           int32_t last_day, Upstream& upstream) override;
};

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_SOURCES_YAHOO_SOURCE_H_
