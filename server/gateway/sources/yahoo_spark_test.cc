#include "server/gateway/sources/yahoo_spark.h"

#include <gtest/gtest.h>

namespace gateway {
namespace {

constexpr char kOlder[] =
    R"({"spark":{"result":[{"symbol":"MSFT","response":[{"meta":{"symbol":"MSFT","priceHint":2},)"
    R"("timestamp":[1,2,3,4],"indicators":{"quote":[{"close":[440.1,null,441.25,439.9]}]}}]},)"
    R"({"symbol":"EURUSD=X","response":[{"meta":{"priceHint":4},"timestamp":[1,2],)"
    R"("indicators":{"quote":[{"close":[1.0921,1.0925]}]}}]}],"error":null}})";

constexpr char kNewer[] =
    R"({"MSFT":{"symbol":"MSFT","timestamp":[1,2,3,4],"close":[440.1,null,441.25,439.9],)"
    R"("previousClose":null,"chartPreviousClose":438.5,"dataGranularity":300,"end":null,"start":null},)"
    R"("EURUSD=X":{"symbol":"EURUSD=X","timestamp":[1,2],"close":[1.0921,1.0925]}})";

TEST(YahooSparkTest, BothShapesGiveTheClosesWithoutTheNullOnes) {
  for (const char* body : {kOlder, kNewer}) {
    SCOPED_TRACE(body);
    SparkReply r = ParseYahooSpark(body, {"MSFT", "eurusd=x", "NOSUCH"});
    ASSERT_EQ(r.outcome, Outcome::kOk) << r.error;
    ASSERT_EQ(r.symbols["MSFT"].outcome, Outcome::kOk);
    EXPECT_EQ(r.symbols["MSFT"].closes, (std::vector<double>{440.1, 441.25, 439.9}));
    EXPECT_EQ(r.symbols["eurusd=x"].closes, (std::vector<double>{1.0921, 1.0925}));
    EXPECT_EQ(r.symbols["NOSUCH"].outcome, Outcome::kUnknown);
  }
  EXPECT_EQ(ParseYahooSpark(kOlder, {"MSFT"}).symbols["MSFT"].decimals, 2);
  EXPECT_EQ(ParseYahooSpark(kNewer, {"MSFT"}).symbols["MSFT"].decimals, -1);
}

TEST(YahooSparkTest, RepliesOfNeitherShape) {
  struct Case {
    const char* what;
    std::string body;
    Outcome outcome;
  } cases[] = {
      {"cut short", std::string(kNewer).substr(0, 60), Outcome::kFailed},
      {"cut short, older", std::string(kOlder).substr(0, 90), Outcome::kFailed},
      {"not JSON", "<html>busy</html>", Outcome::kFailed},
      {"an error object",
       R"({"spark":{"result":null,"error":{"code":"Bad Request","description":"Missing value for the \"symbols\" argument"}}})",
       Outcome::kBadReply},
      {"the finance error", R"({"finance":{"result":null,"error":{"code":"Unauthorized","description":"Invalid Crumb"}}})",
       Outcome::kBadReply},
      {"a list", "[1,2]", Outcome::kBadReply},
      {"an empty object", "{}", Outcome::kBadReply},
      {"a member without closes", R"({"MSFT":{"symbol":"MSFT","timestamp":[1]}})", Outcome::kBadReply},
      {"a member that is a number", R"({"MSFT":3})", Outcome::kBadReply},
      {"result not a list", R"({"spark":{"result":{"symbol":"MSFT"}}})", Outcome::kBadReply},
  };
  for (const Case& c : cases) {
    SparkReply r = ParseYahooSpark(c.body, {"MSFT"});
    EXPECT_EQ(r.outcome, c.outcome) << c.what;
    EXPECT_FALSE(r.error.empty()) << c.what;
    EXPECT_TRUE(r.symbols.empty()) << c.what;
  }
}

// A symbol's entry without data is unknown; one with closes of the wrong type, a bad reply.
TEST(YahooSparkTest, EntriesWithoutData) {
  struct Case {
    const char* body;
    Outcome outcome;
  } cases[] = {
      {R"({"spark":{"result":[{"symbol":"MSFT","response":[]}],"error":null}})", Outcome::kUnknown},
      {R"({"spark":{"result":[{"symbol":"MSFT","response":[{"meta":{}}]}],"error":null}})", Outcome::kBadReply},
      {R"({"MSFT":{"symbol":"MSFT","timestamp":null,"close":null}})", Outcome::kUnknown},
      {R"({"MSFT":{"symbol":"MSFT","close":"440.1"}})", Outcome::kBadReply},
      {R"({"MSFT":{"symbol":"MSFT","close":[null,null]}})", Outcome::kOk},
  };
  for (const Case& c : cases) {
    SparkReply r = ParseYahooSpark(c.body, {"MSFT"});
    ASSERT_EQ(r.outcome, Outcome::kOk) << c.body;
    EXPECT_EQ(r.symbols["MSFT"].outcome, c.outcome) << c.body;
  }
}

}  // namespace
}  // namespace gateway
