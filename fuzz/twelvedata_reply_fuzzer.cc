// A reply of Twelve Data: the symbols asked for (first line, "FORM=SYMBOL" apart by spaces:
// Twelve Data's form, then the library's), then the body, read as a quote batch and as a
// time series. A batch answers only symbols it was asked for, none when the whole request
// failed; a quote read without fault has a price; every value is absent or finite and every
// date a calendar date.
#include <map>
#include <string>

#include "fuzz_env.h"
#include "gateway_checks.h"
#include "server/gateway/sources/twelvedata_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tnv::fuzz::Input input(data, size);
  const std::string asked = input.Line();
  const std::string body = input.Rest();
  std::map<std::string, std::string> forms;
  size_t start = 0;
  while (start < asked.size()) {
    size_t end = asked.find(' ', start);
    if (end == std::string::npos) end = asked.size();
    const std::string pair = asked.substr(start, end - start);
    const size_t equals = pair.find('=');
    if (equals != std::string::npos) forms[pair.substr(0, equals)] = pair.substr(equals + 1);
    start = end + 1;
  }

  const gateway::QuoteBatch batch = gateway::ParseTwelveDataQuotes(body, forms);
  if (gateway::ServiceLevel(batch.outcome)) FUZZ_CHECK(batch.symbols.empty());
  for (const auto& answered : batch.symbols) {
    bool known = false;
    for (const auto& form : forms) known = known || form.second == answered.first;
    FUZZ_CHECK(known);
    tnv::fuzz::CheckQuote(answered.second.quote);
    if (answered.second.outcome == gateway::Outcome::kOk) {
      FUZZ_CHECK(answered.second.quote.price.has_value());
    }
  }

  const gateway::HistoryReply series = gateway::ParseTwelveDataSeries(body);
  tnv::fuzz::CheckHistory(series.history);
  return 0;
}
