// The euro foreign-exchange reference rates of the European Central Bank as its XML files
// carry them (eurofxref-daily.xml, eurofxref-hist-90d.xml, eurofxref-hist.xml):
//   <gesmes:Envelope ...><Cube><Cube time="2026-12-11"><Cube currency="USD" rate="1.0921"/>
//   ...</Cube>...</Cube></gesmes:Envelope>
// one inner Cube per business day, newest first; each rate is the price of one euro.
#ifndef TNV_SERVER_GATEWAY_SOURCES_ECB_RATES_H_
#define TNV_SERVER_GATEWAY_SOURCES_ECB_RATES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gateway {

struct EuroRate {
  char currency[4];  // ISO 4217 code
  double rate;       // units of currency for one euro
};

struct RateDay {
  int32_t date = 0;  // YYYYMMDD
  std::vector<EuroRate> rates;

  // Units of currency for one euro; 1 for EUR; nothing for a currency the day lacks.
  std::optional<double> Rate(const std::string& currency) const;
};

// False, with a reason, for text that is not well-formed XML or holds no dated Cube. Days
// come in the file's order; a rate that is not a positive number is left out.
bool ParseEcbRates(const std::string& xml, std::vector<RateDay>* days, std::string* error);

// The price of one base in quote currency on day (quote per base, through the euro).
std::optional<double> CrossRate(const RateDay& day, const std::string& base, const std::string& quote);

// Whether the ECB publishes a reference rate for currency (or it is the euro).
bool EcbCurrency(const std::string& currency);

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_SOURCES_ECB_RATES_H_
