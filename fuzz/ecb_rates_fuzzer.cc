// The ECB's reference-rate XML. A file read without fault holds at least one dated day, each
// rate a positive finite number under a three-letter code, and every cross rate of two of a
// day's currencies is positive and finite; a refused file says why.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_env.h"
#include "gateway_checks.h"
#include "server/gateway/sources/ecb_rates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string xml(reinterpret_cast<const char*>(data), size);
  std::vector<gateway::RateDay> days;
  std::string error;
  if (!gateway::ParseEcbRates(xml, &days, &error)) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  FUZZ_CHECK(!days.empty());
  for (const gateway::RateDay& day : days) {
    FUZZ_CHECK(tnv::fuzz::CalendarDate(day.date));
    for (const gateway::EuroRate& rate : day.rates) {
      FUZZ_CHECK(strnlen(rate.currency, sizeof(rate.currency)) == 3);
      FUZZ_CHECK(std::isfinite(rate.rate) && rate.rate > 0);
    }
    // A few pairs: every pair of a day of 30 currencies costs too much.
    for (size_t i = 0; i < day.rates.size() && i < 4; ++i) {
      for (const char* quote : {"EUR", day.rates.back().currency}) {
        std::optional<double> cross = gateway::CrossRate(day, day.rates[i].currency, quote);
        FUZZ_CHECK(cross && std::isfinite(*cross) && *cross > 0);
      }
    }
  }
  return 0;
}
