// A reply of Yahoo's quote or summary service, or a page of its site: the symbols asked for
// (first line, apart by commas), then the body, read as a quote batch, as a share's summary
// and as a page that may hold the consent form. A batch answers only symbols it was asked
// for, none when the whole reply failed; a quote read without fault has a price; every value
// is absent or finite and every date a calendar date. A consent form's address holds no
// control character, and resolves against the page's.
#include <string>
#include <utility>
#include <vector>

#include "fuzz_env.h"
#include "gateway_checks.h"
#include "server/gateway/sources/yahoo_quote.h"
#include "server/gateway/sources/yahoo_session.h"

namespace {

void CheckFundamentals(const gateway::Quote& q) {
  for (const auto* value : {&q.bid, &q.ask, &q.bid_size, &q.ask_size, &q.market_cap, &q.shares,
                            &q.float_shares, &q.ebitda, &q.eps, &q.pe, &q.eps_current_year,
                            &q.eps_next_year, &q.dividend, &q.dividend_yield, &q.price_book,
                            &q.price_sales, &q.peg, &q.target_price, &q.average50, &q.average200}) {
    tnv::fuzz::CheckValue(*value);
  }
  FUZZ_CHECK(q.dividend_pay_date == 0 || tnv::fuzz::CalendarDate(q.dividend_pay_date));
  FUZZ_CHECK(q.ex_dividend_date == 0 || tnv::fuzz::CalendarDate(q.ex_dividend_date));
  FUZZ_CHECK(q.decimals >= -1 && q.decimals <= 6);
}

}  // namespace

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

  const gateway::QuoteBatch batch = gateway::ParseYahooQuotes(body, symbols);
  if (gateway::ServiceLevel(batch.outcome)) FUZZ_CHECK(batch.symbols.empty());
  for (const auto& answered : batch.symbols) {
    bool was_asked = false;
    for (const std::string& s : symbols) was_asked = was_asked || s == answered.first;
    FUZZ_CHECK(was_asked);
    tnv::fuzz::CheckQuote(answered.second.quote);
    CheckFundamentals(answered.second.quote);
    if (answered.second.outcome == gateway::Outcome::kOk) {
      FUZZ_CHECK(answered.second.quote.price.has_value());
    } else {
      FUZZ_CHECK(!answered.second.error.empty());
    }
  }

  gateway::Quote summary;
  std::string error;
  const gateway::Outcome outcome = gateway::ParseYahooSummary(body, &summary, &error);
  CheckFundamentals(summary);
  FUZZ_CHECK(outcome == gateway::Outcome::kOk || !error.empty());
  (void)gateway::IsRefusedSession(200, body);

  std::string action;
  std::vector<std::pair<std::string, std::string>> fields;
  if (gateway::ConsentForm(body, &action, &fields)) {
    for (unsigned char c : action) FUZZ_CHECK(c >= ' ' && c != 0x7F);
    for (const auto& field : fields) FUZZ_CHECK(!field.first.empty());
    const std::string url = gateway::ResolvedUrl("https://consent.yahoo.com/v2/collectConsent?x=1", action);
    FUZZ_CHECK(!url.empty() || action.empty());
  }
  return 0;
}
