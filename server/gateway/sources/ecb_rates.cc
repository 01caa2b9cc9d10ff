#include "server/gateway/sources/ecb_rates.h"

#include <expat.h>

#include <cstring>

#include "server/gateway/calendar.h"
#include "server/gateway/json_fields.h"
#include "server/text/decimal.h"

namespace gateway {

namespace {

// The currencies of the daily reference rates (the ECB's list since 2023).
constexpr const char* kCurrencies[] = {
    "EUR", "USD", "JPY", "BGN", "CZK", "DKK", "GBP", "HUF", "PLN", "RON", "SEK",
    "CHF", "ISK", "NOK", "TRY", "AUD", "BRL", "CAD", "CNY", "HKD", "IDR", "ILS",
    "INR", "KRW", "MXN", "MYR", "NZD", "PHP", "SGD", "THB", "ZAR",
};

struct ParseState {
  std::vector<RateDay>* days;
  int depth = 0;
  int day_depth = -1;  // depth of the open dated Cube, -1 when none
};

const char* Attribute(const XML_Char** attributes, const char* name) {
  for (int i = 0; attributes[i] != nullptr; i += 2) {
    if (strcmp(attributes[i], name) == 0) return attributes[i + 1];
  }
  return nullptr;
}

void XMLCALL OnStart(void* user, const XML_Char* name, const XML_Char** attributes) {
  ParseState* s = static_cast<ParseState*>(user);
  ++s->depth;
  if (strcmp(name, "Cube") != 0) return;
  const char* time = Attribute(attributes, "time");
  if (time != nullptr) {
    int32_t date = ParseIsoDate(time);
    if (date != 0 && strlen(time) == 10) {
      s->days->push_back(RateDay{date, {}});
      s->day_depth = s->depth;
    }
    return;
  }
  const char* currency = Attribute(attributes, "currency");
  const char* rate = Attribute(attributes, "rate");
  if (s->day_depth < 0 || currency == nullptr || rate == nullptr || strlen(currency) != 3) return;
  std::optional<double> value = textform::ParseDecimal(rate, false);
  if (!value || *value <= 0) return;
  EuroRate r;
  memcpy(r.currency, currency, 4);
  r.rate = *value;
  s->days->back().rates.push_back(r);
}

void XMLCALL OnEnd(void* user, const XML_Char*) {
  ParseState* s = static_cast<ParseState*>(user);
  if (s->depth == s->day_depth) s->day_depth = -1;
  --s->depth;
}

}  // namespace

std::optional<double> RateDay::Rate(const std::string& currency) const {
  if (currency == "EUR") return 1.0;
  for (const EuroRate& r : rates) {
    if (currency == r.currency) return r.rate;
  }
  return std::nullopt;
}

bool EcbCurrency(const std::string& currency) {
  for (const char* c : kCurrencies) {
    if (currency == c) return true;
  }
  return false;
}

std::optional<double> CrossRate(const RateDay& day, const std::string& base, const std::string& quote) {
  std::optional<double> b = day.Rate(base), q = day.Rate(quote);
  if (!b || !q) return std::nullopt;
  return *q / *b;
}

bool ParseEcbRates(const std::string& xml, std::vector<RateDay>* days, std::string* error) {
  days->clear();
  XML_Parser parser = XML_ParserCreate(nullptr);
  if (parser == nullptr) {
    *error = "cannot start the XML parser";
    return false;
  }
  ParseState state{days};
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(parser, &OnStart, &OnEnd);
  bool ok = xml.size() < static_cast<size_t>(INT32_MAX) &&
            XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK;
  if (!ok) {
    *error = std::string("malformed XML: ") + XML_ErrorString(XML_GetErrorCode(parser));
    days->clear();
  } else if (days->empty()) {
    *error = "no dated rates in the reply";
    ok = false;
  }
  XML_ParserFree(parser);
  return ok;
}

}  // namespace gateway
