// The form of a symbol in each service. The library keeps Yahoo's convention: exchange
// suffixes (SAP.DE, VOD.L), indices with a caret (^GSPC), currency pairs as EURUSD=X.
#ifndef TNV_SERVER_GATEWAY_SYMBOL_FORMS_H_
#define TNV_SERVER_GATEWAY_SYMBOL_FORMS_H_

#include <string>

namespace gateway {

// The symbol percent-escaped for a URL path or query (^GSPC -> %5EGSPC, EURUSD=X ->
// EURUSD%3DX); false for an empty symbol or one with blanks, control characters, "/" or "%".
bool EscapedSymbol(const std::string& symbol, std::string* escaped);

// Twelve Data's form: SAP.DE -> SAP:XETR (the exchange's MIC), EURUSD=X -> EUR/USD, ^GSPC ->
// SPX; a US symbol without suffix stays. False for a suffix or index it has no form for.
bool TwelveDataForm(const std::string& symbol, std::string* form);

// EURUSD=X -> EUR and USD (upper-case letters only); false for any other form.
bool CurrencyPair(const std::string& symbol, std::string* base, std::string* quote);

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_SYMBOL_FORMS_H_
