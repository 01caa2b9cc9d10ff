// A reply of Yahoo's spark service: the symbols asked for (first line, apart by commas), then
// the body. A reply read without fault answers every symbol asked and no other, each with
// finite closes and the decimals of a price; a failed one answers none and says why. The trend
// of any closes is at most six moves, each "+", "-" or "=".
#include <string>
#include <vector>

#include "fuzz_env.h"
#include "gateway_checks.h"
#include "server/gateway/sources/yahoo_spark.h"
#include "server/gateway/ticker_trend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tnv::fuzz::Input input(data, size);
  const std::string asked = input.Line();
  const std::string body = input.Rest();
  std::vector<std::string> symbols;
  size_t start = 0;
  while (start < asked.size()) {
    size_t end = asked.find(',', start);
    if (end == std::string::npos) end = asked.size();
    if (end > start) symbols.push_back(asked.substr(start, end - start));
    start = end + 1;
  }

  const gateway::SparkReply reply = gateway::ParseYahooSpark(body, symbols);
  if (reply.outcome != gateway::Outcome::kOk) {
    FUZZ_CHECK(reply.symbols.empty());
    FUZZ_CHECK(!reply.error.empty());
    return 0;
  }
  for (const std::string& s : symbols) FUZZ_CHECK(reply.symbols.count(s) == 1);
  FUZZ_CHECK(reply.symbols.size() <= symbols.size());
  for (const auto& answered : reply.symbols) {
    const gateway::SparkCloses& c = answered.second;
    FUZZ_CHECK(c.decimals >= -1 && c.decimals <= 6);
    FUZZ_CHECK(c.outcome == gateway::Outcome::kOk || !c.error.empty());
    for (double close : c.closes) tnv::fuzz::CheckValue(close);
    for (int decimals : {-1, c.decimals, 2}) {
      const std::string trend = gateway::TickerTrend(c.closes, decimals);
      FUZZ_CHECK(trend.size() <= gateway::kTrendMoves);
      FUZZ_CHECK(trend.size() + 1 == c.closes.size() || trend.size() == gateway::kTrendMoves ||
                 (c.closes.empty() && trend.empty()));
      FUZZ_CHECK(trend.find_first_not_of("+-=") == std::string::npos);
    }
  }
  return 0;
}
