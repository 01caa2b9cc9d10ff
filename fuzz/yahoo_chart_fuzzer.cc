// A reply of Yahoo's chart service: the symbol asked for (first line), then the body, read as a
// quote and as daily history. A quote read without fault has a price, and a history read
// without fault holds only days with a close; every value is absent or finite and every date a
// calendar date.
#include <string>

#include "fuzz_env.h"
#include "gateway_checks.h"
#include "server/gateway/sources/yahoo_chart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tnv::fuzz::Input input(data, size);
  const std::string symbol = input.Line();
  const std::string body = input.Rest();

  const gateway::SymbolQuote quote = gateway::ParseYahooChartQuote(body, symbol);
  tnv::fuzz::CheckQuote(quote.quote);
  if (quote.outcome == gateway::Outcome::kOk) {
    FUZZ_CHECK(quote.quote.price.has_value());
  } else {
    FUZZ_CHECK(!quote.error.empty());
  }

  const gateway::HistoryReply history = gateway::ParseYahooChartHistory(body, symbol);
  tnv::fuzz::CheckHistory(history.history);
  if (history.outcome == gateway::Outcome::kOk) {
    for (const gateway::DayBar& bar : history.history.days) FUZZ_CHECK(bar.close.has_value());
  }
  return 0;
}
