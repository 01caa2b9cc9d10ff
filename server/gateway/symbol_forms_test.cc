#include "server/gateway/symbol_forms.h"

#include <gtest/gtest.h>

namespace gateway {
namespace {

TEST(SymbolFormsTest, EachServicesForm) {
  struct Case {
    const char* symbol;
    const char* yahoo;       // null: no form
    const char* twelvedata;  // null: no form
    const char* finnhub;     // null: no form
  } cases[] = {
      {"MSFT", "MSFT", "MSFT", "MSFT"},
      {"SAP.DE", "SAP.DE", "SAP:XETR", nullptr},
      {"VOD.L", "VOD.L", "VOD:XLON", nullptr},
      {"BRK-B", "BRK-B", "BRK-B", "BRK.B"},
      {"brk-b", "brk-b", "brk-b", "BRK.B"},
      {"GOOGL", "GOOGL", "GOOGL", "GOOGL"},
      {"ABCDEF", "ABCDEF", "ABCDEF", nullptr},
      {"BRK-", "BRK-", "BRK-", nullptr},
      {"-B", "-B", "-B", nullptr},
      {"BRK-B-C", "BRK-B-C", "BRK-B-C", nullptr},
      {"^GSPC", "%5EGSPC", "SPX", nullptr},
      {"^FTSE", "%5EFTSE", nullptr, nullptr},
      {"EURUSD=X", "EURUSD%3DX", "EUR/USD", nullptr},
      {"ES=F", "ES%3DF", nullptr, nullptr},
      {"ABC.ZZ", "ABC.ZZ", nullptr, nullptr},
      {"A B", nullptr, nullptr, nullptr},
      {"A/B", nullptr, nullptr, nullptr},
      {"50%", nullptr, nullptr, nullptr},
      {"", nullptr, nullptr, nullptr},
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
    EXPECT_EQ(FinnhubForm(c.symbol, &form), c.finnhub != nullptr) << c.symbol;
    if (c.finnhub != nullptr) {
      EXPECT_EQ(form, c.finnhub) << c.symbol;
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
