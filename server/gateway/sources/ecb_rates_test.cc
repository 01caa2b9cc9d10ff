#include "server/gateway/sources/ecb_rates.h"

#include <gtest/gtest.h>

#include "fake_upstream/fake_upstream.h"

namespace gateway {
namespace {

TEST(EcbRatesTest, DailyFileAndCrossRates) {
  std::vector<RateDay> days;
  std::string error;
  ASSERT_TRUE(ParseEcbRates(fake::RecordedReply("ecb_daily.xml"), &days, &error)) << error;
  ASSERT_EQ(days.size(), 1u);
  EXPECT_EQ(days[0].date, 20251211);
  struct Case {
    const char* base;
    const char* quote;
    double value;
  } cases[] = {
      {"EUR", "USD", 1.0921},
      {"USD", "EUR", 1 / 1.0921},
      {"USD", "JPY", 161.53 / 1.0921},
      {"GBP", "CHF", 0.9412 / 0.85715},
  };
  for (const Case& c : cases) {
    std::optional<double> rate = CrossRate(days[0], c.base, c.quote);
    ASSERT_TRUE(rate.has_value()) << c.base << c.quote;
    EXPECT_DOUBLE_EQ(*rate, c.value) << c.base << c.quote;
  }
  EXPECT_FALSE(CrossRate(days[0], "EUR", "NOK").has_value());  // not in this day's file
}

TEST(EcbRatesTest, HistoryFileNewestFirst) {
  std::vector<RateDay> days;
  std::string error;
  ASSERT_TRUE(ParseEcbRates(fake::RecordedReply("ecb_hist.xml"), &days, &error)) << error;
  ASSERT_EQ(days.size(), 4u);
  EXPECT_EQ(days[0].date, 20251211);
  EXPECT_EQ(days[3].date, 20251208);
  EXPECT_EQ(days[3].Rate("USD"), 1.0875);
}

TEST(EcbRatesTest, WhatIsNotAReferenceRateFile) {
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"HTML", fake::RecordedReply("busy_page.html")},
      {"cut", fake::RecordedReply("ecb_daily.xml").substr(0, 400)},
      {"no dated cube", "<Envelope><Cube><Cube currency='USD' rate='1.1'/></Cube></Envelope>"},
      {"entity expansion",
       "<?xml version='1.0'?><!DOCTYPE x [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
       "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>"
       "<!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'><!ENTITY f '&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;'>"
       "<!ENTITY g '&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;'><!ENTITY h '&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;'>]>"
       "<x>&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;</x>"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    std::vector<RateDay> days;
    std::string error;
    EXPECT_FALSE(ParseEcbRates(c.text, &days, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_TRUE(days.empty()) << c.what;
  }
}

TEST(EcbRatesTest, RatesThatAreNotPositiveNumbersAreLeftOut) {
  std::vector<RateDay> days;
  std::string error;
  ASSERT_TRUE(ParseEcbRates("<Cube><Cube time='2025-01-02'><Cube currency='USD' rate='-1'/>"
                            "<Cube currency='JPY' rate='abc'/><Cube currency='GBP' rate='0.8'/>"
                            "<Cube currency='LONG' rate='2'/></Cube></Cube>",
                            &days, &error)) << error;
  ASSERT_EQ(days.size(), 1u);
  ASSERT_EQ(days[0].rates.size(), 1u);
  EXPECT_EQ(days[0].Rate("GBP"), 0.8);
}

}  // namespace
}  // namespace gateway
