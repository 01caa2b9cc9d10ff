// CFetcher::FetchUrl over the platform's own HTTP client, against a server that stops sending:
// the fetch ends with what arrived, and a server that never answers gives no response.
#include <gtest/gtest.h>

#include "helpers/raw_http_server.h"
#include "platform/env.h"
#include "support/log.h"
#include "web/fetch.h"

namespace tnv {
namespace {

using Ending = RawHttpServer::Ending;

TEST(FetchStallTest, FetchOfAStalledBodyEndsWithWhatArrived) {
  RawHttpServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial", Ending::kHold},
                        {"", Ending::kHold}});
  SetFetchStallLimit(300);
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
  SetFetchStallLimit(kStallLimitMs);
}

}  // namespace
}  // namespace tnv
