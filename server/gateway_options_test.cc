#include "server/gateway_options.h"

#include <gtest/gtest.h>

namespace serve {
namespace {

TEST(GatewayOptionsTest, ValuesAsTheServerTakesThem) {
  ServeOptions o;
  std::string error;
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"source", "yahoo,ecb,file"},
           {"upstream", "yahoo=http://127.0.0.1:8080/yahoo"},
           {"upstream", "ecb=https://mirror.example/ecb"},
           {"rate", "yahoo=30/min"},
           {"rate", "ecb=2/s"},
           {"rate", "twelvedata=5000/day"},
           {"quote-ttl", "90"},
           {"history-ttl", "12h"},
           {"answer-within", "1.5s"},
           {"offline", ""},
           {"listen", "0.0.0.0"}}) {
    ASSERT_TRUE(SetGatewayOption(&o, name, value, &error)) << name << " " << value << ": " << error;
  }
  EXPECT_EQ(o.sources, "yahoo,ecb,file");
  EXPECT_EQ(o.gateway.base_urls["yahoo"], "http://127.0.0.1:8080/yahoo");
  EXPECT_EQ(o.gateway.base_urls["ecb"], "https://mirror.example/ecb");
  EXPECT_EQ(o.gateway.per_minute["yahoo"], 30);
  EXPECT_EQ(o.gateway.per_minute["ecb"], 120);
  EXPECT_EQ(o.gateway.per_day["twelvedata"], 5000);
  EXPECT_EQ(o.gateway.per_minute.count("twelvedata"), 0u);
  EXPECT_EQ(o.gateway.quote_ttl_ms, 90000);
  EXPECT_EQ(o.gateway.history_ttl_ms, 12 * 3600 * 1000);
  EXPECT_EQ(o.gateway.answer_within_ms, 1500);
  EXPECT_TRUE(o.gateway.offline);
  EXPECT_EQ(o.listen, "0.0.0.0");
}

TEST(GatewayOptionsTest, RefusedValuesSayWhy) {
  struct Case {
    const char* name;
    const char* value;
    const char* reason;
  } cases[] = {
      {"source", "yahoo,bloomberg", "unknown source \"bloomberg\""},
      {"upstream", "yahoo", "takes NAME=VALUE"},
      {"upstream", "bloomberg=http://x", "unknown service bloomberg"},
      {"upstream", "yahoo=ftp://x", "http:// or https:// address, not yahoo=ftp://x"},
      {"rate", "yahoo=0/min", "N/min"},
      {"rate", "yahoo=ten", "N/min"},
      {"rate", "yahoo=5/h", "N/min"},
      {"quote-ttl", "-5", "a duration"},
      {"quote-ttl", "soon", "a duration"},
      {"answer-within", "5d", "a duration"},
      {"listen", "", "an address"},
  };
  for (const Case& c : cases) {
    ServeOptions o;
    std::string error;
    EXPECT_FALSE(SetGatewayOption(&o, c.name, c.value, &error)) << c.name << " " << c.value;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << " " << c.value << ": " << error;
  }
}

TEST(ParseSourceListTest, NamesAndThePlaceOfTheDataFolder) {
  struct Case {
    const char* list;
    std::vector<std::string> services;
    FilePlace file;
  } cases[] = {
      {"file", {}, FilePlace::kFirst},
      {"yahoo", {"yahoo"}, FilePlace::kNone},
      {"file,yahoo,ecb", {"yahoo", "ecb"}, FilePlace::kFirst},
      {"yahoo,twelvedata,file", {"yahoo", "twelvedata"}, FilePlace::kLater},
  };
  for (const Case& c : cases) {
    std::vector<std::string> services;
    FilePlace file;
    std::string error;
    ASSERT_TRUE(ParseSourceList(c.list, &services, &file, &error)) << c.list << ": " << error;
    EXPECT_EQ(services, c.services) << c.list;
    EXPECT_EQ(file, c.file) << c.list;
  }
  struct Bad {
    const char* list;
    const char* reason;
  } bad[] = {
      {"", "an empty name"},
      {"yahoo,,ecb", "an empty name"},
      {"yahoo,yahoo", "yahoo named twice"},
      {"google", "unknown source \"google\" (known: file, yahoo, twelvedata, ecb, finnhub)"},
  };
  for (const Bad& b : bad) {
    std::vector<std::string> services;
    FilePlace file;
    std::string error;
    EXPECT_FALSE(ParseSourceList(b.list, &services, &file, &error)) << b.list;
    EXPECT_NE(error.find(b.reason), std::string::npos) << b.list << ": " << error;
  }
}

TEST(GatewayOptionsTest, Durations) {
  struct Case {
    const char* text;
    int64_t ms;
  } cases[] = {{"60", 60000}, {"0", 0}, {"500ms", 500}, {"0.25s", 250}, {"5m", 300000}, {"12h", 43200000}};
  for (const Case& c : cases) {
    int64_t ms = -1;
    EXPECT_TRUE(ParseDuration(c.text, &ms)) << c.text;
    EXPECT_EQ(ms, c.ms) << c.text;
  }
  int64_t ms;
  for (const char* bad : {"", "s", "1e3", "+5", "1.2.3", "10000h"}) EXPECT_FALSE(ParseDuration(bad, &ms)) << bad;
}

}  // namespace
}  // namespace serve
