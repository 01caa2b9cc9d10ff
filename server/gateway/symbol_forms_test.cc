#include "server/gateway/symbol_forms.h"

#include <gtest/gtest.h>

namespace gateway {
namespace {

TEST(SymbolFormsTest, EachServicesForm) {
  struct Case {
    const char* symbol;
    const char* yahoo;       // null: no form
    const char* twelvedata;  // null: no form
  } cases[] = {
      {"MSFT", "MSFT", "MSFT"},
      {"SAP.DE", "SAP.DE", "SAP:XETR"},
      {"VOD.L", "VOD.L", "VOD:XLON"},
      {"BRK-B", "BRK-B", "BRK-B"},
      {"^GSPC", "%5EGSPC", "SPX"},
      {"^FTSE", "%5EFTSE", nullptr},
      {"EURUSD=X", "EURUSD%3DX", "EUR/USD"},
      {"ABC.ZZ", "ABC.ZZ", nullptr},
      {"A B", nullptr, nullptr},
      {"A/B", nullptr, nullptr},
      {"50%", nullptr, nullptr},
      {"", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    std::string form;
    EXPECT_EQ(EscapedSymbol(c.symbol, &form), c.yahoo != nullptr) << c.symbol;
    if (c.yahoo != nullptr) {
      EXPECT_EQ(form, c.yahoo) << c.symbol;
    }
    EXPECT_EQ(TwelveDataForm(c.symbol, &form), c.twelvedata != nullptr) << c.symbol;
    if (c.twelvedata != nullptr) {
      EXPECT_EQ(form, c.twelvedata) << c.symbol;
    }
  }
}

TEST(SymbolFormsTest, CurrencyPairs) {
  std::string base, quote;
  ASSERT_TRUE(CurrencyPair("USDJPY=X", &base, &quote));
  EXPECT_EQ(base, "USD");
  EXPECT_EQ(quote, "JPY");
  for (const char* s : {"EURUSD", "eurusd=X", "EUREUR=X", "EURUS=X", "EURUSD=XX", "JPY=X"}) {
    EXPECT_FALSE(CurrencyPair(s, &base, &quote)) << s;
  }
}

}  // namespace
}  // namespace gateway
