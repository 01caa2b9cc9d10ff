#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "server/gateway/gateway.h"

namespace gateway {
namespace {

// A quote's time as /status shows it; a cache written by another version may hold anything.
TEST(StatusJsonTest, OnlyTimesAServiceCanMeanAreShown) {
  struct Case {
    int64_t market_time;
    const char* shown;  // null: null
  } cases[] = {
      {1765486800, "2025-12-11T21:00:00Z"},
      {0, nullptr},
      {1765486800000, nullptr},  // milliseconds
      {std::numeric_limits<int64_t>::max(), nullptr},
      {std::numeric_limits<int64_t>::min(), nullptr},
  };
  for (const Case& c : cases) {
    GatewayStatus status;
    status.now_ms = 1765486800000;
    SymbolStatus symbol;
    symbol.symbol = "MSFT";
    symbol.market_time = c.market_time;
    status.symbols.push_back(symbol);
    nlohmann::json doc = nlohmann::json::parse(StatusJson(status));
    const nlohmann::json& shown = doc["symbols"][0]["market_time"];
    if (c.shown == nullptr) {
      EXPECT_TRUE(shown.is_null()) << c.market_time << ": " << shown;
    } else {
      EXPECT_EQ(shown, c.shown) << c.market_time;
    }
  }
}

}  // namespace
}  // namespace gateway
