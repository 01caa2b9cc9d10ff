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

// Finnhub's form of a US share, the only kind its free plan quotes: 1 to 5 letters, with a
// share class after a hyphen (BRK-B -> BRK.B), in capitals. False for any other form: an
// exchange suffix (VOD.L), an index (^GSPC), a pair (EURUSD=X), a future (ES=F).
bool FinnhubForm(const std::string& symbol, std::string* form);

// EURUSD=X -> EUR and USD (upper-case letters only); false for any other form.
bool CurrencyPair(const std::string& symbol, std::string* base, std::string* quote);

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_SYMBOL_FORMS_H_
