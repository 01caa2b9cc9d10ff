// Twelve Data's REST service (a key from TWELVEDATA_API_KEY, sent as the header
// "Authorization: apikey KEY"):
//   quotes   /quote?symbol=A,B,C          (a batch costs one credit per symbol)
//   history  /time_series?symbol=A&interval=1day&start_date=...&end_date=...
#ifndef TNV_SERVER_GATEWAY_SOURCES_TWELVEDATA_SOURCE_H_
#define TNV_SERVER_GATEWAY_SOURCES_TWELVEDATA_SOURCE_H_

#include "server/gateway/source.h"

namespace gateway {

class TwelveDataSource final : public Source {
 public:
  const char* name() const override { return "twelvedata"; }
  bool Accepts(const std::string& symbol) const override;
  size_t max_batch() const override { return 120; }
  int Cost(size_t n) const override { return static_cast<int>(n); }
  QuoteBatch FetchQuotes(const std::vector<std::string>& symbols, Upstream& upstream) override;
  HistoryReply FetchHistory(const std::string& symbol, int32_t first_day, int32_t last_day,
                            Upstream& upstream) override;
};

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_SOURCES_TWELVEDATA_SOURCE_H_
