// CFetcher::FetchUrl over the platform's own HTTP client against hostile servers: one that
// trickles, one whose body never ends, redirects to other protocols and in a loop, a NUL in a
// header. No server here closes a held or streaming connection on its own, so every call that
// returns was ended by the library. Runs natively and, built for Windows, under Wine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "helpers/raw_http_server.h"
#include "platform/env.h"
#include "support/log.h"
#include "web/fetch.h"

namespace tnv {
namespace {

using Ending = RawHttpServer::Ending;
using Reply = RawHttpServer::Reply;

class FetchHostileTest : public ::testing::Test {
 protected:
  FetchHostileTest() : fetcher_(Env::Default(), &log_) { log_.SetLogLevel(0); }
  ~FetchHostileTest() override {
    SetFetchStallLimit(kStallLimitMs);
    SetFetchTimeLimit(kFetchLimitMs);
  }

  int32_t Fetch(const std::string& url, uint32_t size) {
    buffer_.assign(size, '#');
    return fetcher_.FetchUrl(url.c_str(), &buffer_[0], size);
  }
  std::string Body(int32_t n) const { return buffer_.substr(0, n > 0 ? n : 0); }

  CLog log_{Env::Default()};
  CFetcher fetcher_;
  std::string buffer_;
};

std::string Redirect(const std::string& location) {
  // The server closes every connection after its reply, and says so, so that no client keeps
  // the connection for its next request.
  return "HTTP/1.1 302 Found\r\nLocation: " + location +
         "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

TEST_F(FetchHostileTest, TricklingBodyEndsAtTheFetchLimitWithWhatArrived) {
  RawHttpServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nab", Ending::kStream,
                         "x", 20}});
  SetFetchStallLimit(5000);
  SetFetchTimeLimit(500);
  // Without the limit the buffer would fill after 200 s of trickle.
  int32_t n = Fetch(server.Url("/t"), 10000);
  ASSERT_GT(n, 2);
  EXPECT_LT(n, 9999);
  EXPECT_EQ(Body(n), "ab" + std::string(n - 2, 'x'));
  EXPECT_EQ(buffer_[n], '\0');
  EXPECT_STREQ(fetcher_.LastMessage, "");
}

TEST_F(FetchHostileTest, FullBufferEndsAnEndlessBodyAtOnce) {
  std::string filler(1 << 20, 'z');  // large writes keep the connection full
  struct Case {
    const char* name;
    Reply reply;
  } cases[] = {
      {"chunked", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", Ending::kStream,
                   "100000\r\n" + filler + "\r\n", 0}},
      {"400 MB", {"HTTP/1.1 200 OK\r\nContent-Length: 400000000\r\n\r\n", Ending::kStream,
                  filler, 0}},
  };
  for (const Case& c : cases) {
    RawHttpServer server({c.reply});
    EXPECT_EQ(Fetch(server.Url("/endless"), 255), 254) << c.name;
    EXPECT_EQ(Body(254), std::string(254, 'z')) << c.name;
  }
}

TEST_F(FetchHostileTest, RedirectsAreFollowedToHttpOnly) {
  RawHttpServer other({{"220 ready\r\n", Ending::kClose}});  // stands in for any other service
  RawHttpServer page({{"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\npage"}});
  std::string at = "127.0.0.1:" + std::to_string(other.port());
  struct Case {
    std::string location;
    std::string body;  // empty: no response
  } cases[] = {
      {page.Url("/p"), "page"},
      {"ftp://" + at + "/file.txt", ""},
      {"file:///etc/passwd", ""},
      {"gopher://" + at + "/", ""},
      {"dict://" + at + "/d", ""},
      {"ldap://" + at + "/", ""},
      {"telnet://" + at + "/", ""},
      {"tftp://" + at + "/f", ""},
  };
  for (const Case& c : cases) {
    RawHttpServer server({{Redirect(c.location)}});
    int32_t n = Fetch(server.Url("/r"), 255);
    EXPECT_EQ(Body(n), c.body) << c.location;
    EXPECT_STREQ(fetcher_.LastMessage, c.body.empty() ? kServerUnreachable : "") << c.location;
    fetcher_.LastMessage = "";
  }
  EXPECT_EQ(other.connections(), 0);
}

TEST_F(FetchHostileTest, RedirectLoopEndsAfterTheLastAllowedHop) {
  RawHttpServer server({{Redirect("/again")}});
  EXPECT_EQ(Fetch(server.Url("/again"), 255), 0);
  EXPECT_STREQ(fetcher_.LastMessage, kServerUnreachable);
  EXPECT_EQ(server.connections(), static_cast<int>(kMaxRedirects) + 1);
}

TEST_F(FetchHostileTest, RedirectsUpToTheBoundAreFollowed) {
  std::vector<Reply> replies;
  for (uint32_t i = 0; i < kMaxRedirects; ++i) replies.push_back({Redirect("/next")});
  replies.push_back({"HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\nend"});
  RawHttpServer server(replies);
  EXPECT_EQ(Body(Fetch(server.Url("/first"), 255)), "end");
  EXPECT_EQ(server.connections(), static_cast<int>(kMaxRedirects) + 1);
}

// libcurl refuses a response with a NUL byte in a header line as a whole; WinINet reads it.
TEST_F(FetchHostileTest, NulInAHeaderLine) {
  const char reply[] = "HTTP/1.1 200 OK\r\nX-Odd: a\0b\r\nContent-Length: 4\r\n\r\nbody";
  RawHttpServer server({{std::string(reply, sizeof(reply) - 1)}});
  int32_t n = Fetch(server.Url("/nul"), 255);
#ifdef _WIN32
  EXPECT_EQ(Body(n), "body");
  ASSERT_NE(fetcher_.HeaderBuffer(), nullptr);
  EXPECT_EQ(std::string(fetcher_.HeaderBuffer()).rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_NE(strstr(fetcher_.HeaderBuffer(), "Content-Length: 4\r\n"), nullptr);
#else
  EXPECT_EQ(n, 0);
  EXPECT_STREQ(fetcher_.LastMessage, kServerUnreachable);
#endif
}

// libcurl keeps the fetch limit while headers trickle in; WinINet reads headers to their end
// before it returns, so there only the receive timeout ends them.
#ifndef _WIN32
TEST_F(FetchHostileTest, TricklingHeadersEndAtTheFetchLimit) {
  RawHttpServer server({{"HTTP/1.1 200 OK\r\n", Ending::kStream, "X-Slow: 1\r\n", 20}});
  SetFetchStallLimit(5000);
  SetFetchTimeLimit(500);
  EXPECT_EQ(Fetch(server.Url("/h"), 255), 0);
  EXPECT_STREQ(fetcher_.LastMessage, kServerUnreachable);
}
#endif

}  // namespace
}  // namespace tnv
