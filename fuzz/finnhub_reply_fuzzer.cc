// A reply of Finnhub: its HTTP status (first line, a decimal number), then the body, read as a
// quote, as metrics and as a profile. A quote read without fault has a price above 0 and a
// time that is none or a time in seconds; a refused key, a symbol without access, a limit or a
// cut reply never yields values; every value is absent or finite and every date a calendar date.
#include <cstdlib>
#include <string>

#include "fuzz_env.h"
#include "gateway_checks.h"
#include "server/gateway/calendar.h"
#include "server/gateway/sources/finnhub_reply.h"

namespace {

void CheckFundamentals(const gateway::Quote& q) {
  tnv::fuzz::CheckQuote(q);
  for (const auto* value : {&q.market_cap, &q.shares, &q.pe, &q.eps, &q.dividend,
                            &q.dividend_yield, &q.price_book, &q.price_sales}) {
    tnv::fuzz::CheckValue(*value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tnv::fuzz::Input input(data, size);
  const std::string status_line = input.Line().substr(0, 4);
  const int status = static_cast<int>(strtol(status_line.c_str(), nullptr, 10));
  const std::string body = input.Rest();

  const gateway::SymbolQuote quote = gateway::ParseFinnhubQuote(status, body);
  tnv::fuzz::CheckQuote(quote.quote);
  if (quote.outcome == gateway::Outcome::kOk) {
    FUZZ_CHECK(quote.quote.price.has_value() && *quote.quote.price > 0);
    FUZZ_CHECK(quote.quote.market_time == 0 || gateway::PlausibleUnixTime(quote.quote.market_time));
    FUZZ_CHECK(quote.quote.decimals >= 0 && quote.quote.decimals <= 6);
  } else {
    FUZZ_CHECK(!quote.quote.price.has_value());
    FUZZ_CHECK(!quote.error.empty());
  }
  if (status == 401) FUZZ_CHECK(quote.outcome == gateway::Outcome::kFailed);
  if (status == 403) FUZZ_CHECK(quote.outcome == gateway::Outcome::kBadReply);
  if (status == 429) FUZZ_CHECK(quote.outcome == gateway::Outcome::kLimited);

  for (bool metrics : {true, false}) {
    gateway::Quote values;
    std::string error;
    const gateway::Outcome outcome =
        metrics ? gateway::ParseFinnhubMetrics(status, body, &values, &error)
                : gateway::ParseFinnhubProfile(status, body, &values, &error);
    CheckFundamentals(values);
    FUZZ_CHECK(outcome == gateway::Outcome::kOk || !error.empty());
  }
  return 0;
}
