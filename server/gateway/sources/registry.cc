#include "server/gateway/sources/registry.h"

#include "server/gateway/sources/ecb_source.h"
#include "server/gateway/sources/finnhub_source.h"
#include "server/gateway/sources/twelvedata_source.h"
#include "server/gateway/sources/yahoo_source.h"

namespace gateway {

std::unique_ptr<Source> MakeSource(const std::string& name) {
  if (name == "yahoo") return std::make_unique<YahooSource>();
  if (name == "twelvedata") return std::make_unique<TwelveDataSource>();
  if (name == "ecb") return std::make_unique<EcbSource>();
  if (name == "finnhub") return std::make_unique<FinnhubSource>();
  return nullptr;
}

}  // namespace gateway
