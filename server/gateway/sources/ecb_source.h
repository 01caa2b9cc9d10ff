// The euro foreign-exchange reference rates of the European Central Bank, published once a
// day around 16:00 CET on business days:
//   quotes   /stats/eurofxref/eurofxref-daily.xml        (every pair from one file)
//   history  /stats/eurofxref/eurofxref-hist-90d.xml     (a range within the last 90 days)
//            /stats/eurofxref/eurofxref-hist.xml         (since 1999)
// It answers currency pairs EURUSD=X, USDJPY=X and their crosses through the euro.
#ifndef TNV_SERVER_GATEWAY_SOURCES_ECB_SOURCE_H_
#define TNV_SERVER_GATEWAY_SOURCES_ECB_SOURCE_H_

#include <mutex>

#include "server/gateway/sources/ecb_rates.h"
#include "server/gateway/source.h"

namespace gateway {

class EcbSource final : public Source {
 public:
  const char* name() const override { return "ecb"; }
  bool Accepts(const std::string& symbol) const override;
  size_t max_batch() const override { return 200; }
  QuoteBatch FetchQuotes(const std::vector<std::string>& symbols, Upstream& upstream) override;
  HistoryReply FetchHistory(const std::string& symbol, int32_t first_day, int32_t last_day,
                            Upstream& upstream) override;

 private:
  // A downloaded history file, kept a while since one serves every pair.
  struct HistoryFile {
    std::vector<RateDay> days;
    int64_t fetched = 0;  // steady seconds; 0: never
  };

  std::mutex mutex_;  // guards the files and their downloads
  HistoryFile recent_, full_;
};

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_SOURCES_ECB_SOURCE_H_
