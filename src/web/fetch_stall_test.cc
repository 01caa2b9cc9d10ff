// CFetcher::FetchUrl over the platform's own HTTP client, against a server that stops sending
// and never closes: the fetch ends with what arrived, and a server that never answers gives no
// response. The stall limit is lowered for the test; that the fetches return at all, while the
// server holds its connections open, shows the bound.
#include <gtest/gtest.h>

#include "helpers/raw_http_server.h"
#include "platform/env.h"
#include "support/log.h"
#include "web/fetch.h"

namespace tnv {
namespace {

using Ending = RawHttpServer::Ending;

// A stall limit of a few tens of milliseconds for as long as it lives.
class ShortStallLimit {
 public:
  ShortStallLimit() { SetFetchStallLimit(50); }
  ~ShortStallLimit() { SetFetchStallLimit(kStallLimitMs); }
};

TEST(FetchStallTest, FetchOfAStalledBodyEndsWithWhatArrived) {
  RawHttpServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial", Ending::kHold},
                        {"", Ending::kHold}});
  ShortStallLimit short_limit;
  CLog log(Env::Default());
  log.SetLogLevel(0);
  CFetcher fetcher(Env::Default(), &log);
  char buffer[255];
  EXPECT_EQ(fetcher.FetchUrl(server.Url("/x").c_str(), buffer, sizeof(buffer)), 7);
  EXPECT_STREQ(buffer, "partial");
  EXPECT_STREQ(fetcher.LastMessage, "");
  // A server that accepts and then says nothing: no response.
  EXPECT_EQ(fetcher.FetchUrl(server.Url("/y").c_str(), buffer, sizeof(buffer)), 0);
  EXPECT_STREQ(fetcher.LastMessage, kServerUnreachable);
}

}  // namespace
}  // namespace tnv
