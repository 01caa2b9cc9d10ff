/*
 * Tests ParseRetryAfter on each accepted form and on values it must refuse. HttpGet is then driven
 * against a local fake upstream that can be staged per symbol to answer normally, throttle, send
 * an oversized body, loop redirects or stall. Each case checks the reply's status, its Retry-After
 * in milliseconds, an emptied body or the error text.
 */
#include "server/gateway/http_get.h"

#include <gtest/gtest.h>

#include "fake_upstream/fake_upstream.h"

namespace gateway {
namespace {

TEST(HttpGetTest, RetryAfterForms) {
  // The case dates are offsets from this instant: 21:01:30 is 90 s later and 21:00:05 is 5 s
  // later.
  const int64_t now = 1765486800;  // Thu, 11 Dec 2025 21:00:00 GMT
  struct Case {
    const char* value;
    int64_t ms;
  } cases[] = {
      {"120", 120000},
      {"0", 0},
      {"Thu, 11 Dec 2025 21:01:30 GMT", 90000},
      {"Thursday, 11-Dec-25 21:02:00 GMT", 120000},
      {"Thu Dec 11 21:00:05 2025", 5000},
      {"Thu, 11 Dec 2025 20:00:00 GMT", 0},  // already past
      {"Thu, 11 Dec 2025 21:01:30 CET", -1},
      {"Thu, 11 Foo 2025 21:01:30 GMT", -1},
      {"99999999999", 24 * 3600 * 1000},     // at most a day
      {"soon", -1},
      {"-5", -1},
      {"", -1},
  };
  // Each value is streamed on failure, so the report names the case that broke.
  for (const Case& c : cases) EXPECT_EQ(ParseRetryAfter(c.value, now), c.ms) << c.value;
}

class HttpGetAgainstFakeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(upstream_.Start()); }
  // A 1 MiB body bound, below HttpLimits' 4 MiB default, so the oversized answer trips it.
  HttpReply Get(const std::string& symbol, size_t max_body = 1u << 20) {
    HttpLimits limits;
    limits.max_body_bytes = max_body;
    return HttpGet(upstream_.Url("yahoo") + "/v8/finance/chart/" + symbol, {}, limits, nullptr);
  }
  fake::FakeUpstream upstream_;
};

TEST_F(HttpGetAgainstFakeTest, AnswersAndTheirFaults) {
  HttpReply ok = Get("MSFT");
  ASSERT_TRUE(ok.complete) << ok.error;
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.content_type, "application/json");
  EXPECT_NE(ok.body.find("\"MSFT\""), std::string::npos);

  // The 30000 expected below is this staged 30 read back as seconds and turned into milliseconds.
  upstream_.Stage("yahoo", "A", fake::Fault::kTooMany, 30);
  HttpReply limited = Get("A");
  EXPECT_EQ(limited.status, 429);
  EXPECT_EQ(limited.retry_after_ms, 30000);

  upstream_.Stage("yahoo", "B", fake::Fault::kHuge);
  HttpReply huge = Get("B");
  EXPECT_FALSE(huge.complete);
  EXPECT_TRUE(huge.body.empty());
  EXPECT_NE(huge.error.find("larger than"), std::string::npos) << huge.error;

  upstream_.Stage("yahoo", "C", fake::Fault::kRedirectLoop);
  HttpReply loop = Get("C");
  EXPECT_FALSE(loop.complete);
  EXPECT_NE(loop.error.find("redirects"), std::string::npos) << loop.error;
  EXPECT_EQ(upstream_.Hits("yahoo", "C"), 6);  // the first request and 5 redirects
}

TEST_F(HttpGetAgainstFakeTest, CancelEndsAStalledTransfer) {
  upstream_.Stage("yahoo", "S", fake::Fault::kStall);
  // cancel is already true, so the first progress check ends the transfer. The hour-long timeout
  // ensures the cancel, not the timeout, is what ends it.
  std::atomic<bool> cancel{true};
  HttpLimits limits;
  limits.total_timeout_ms = 3600 * 1000;
  HttpReply r = HttpGet(upstream_.Url("yahoo") + "/v8/finance/chart/S", {}, limits, &cancel);
  EXPECT_FALSE(r.complete);
  EXPECT_EQ(r.error, "transfer cancelled");
}

TEST(HttpGetTest, NoServer) {
  HttpLimits limits;
  // Port 1 on loopback normally has no listener, so the connection fails and only the error is
  // set.
  HttpReply r = HttpGet("http://127.0.0.1:1/x", {}, limits, nullptr);
  EXPECT_FALSE(r.complete);
  EXPECT_FALSE(r.error.empty());
}

}  // namespace
}  // namespace gateway
