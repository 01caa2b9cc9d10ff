// CFetcher::FetchUrl over a scripted HTTP session: what reaches the buffer, HeaderBuffer,
// LastMessage and the log, in which order.
#include "web/fetch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/env.h"
#include "support/log.h"
#include "env/scripted_http.h"

namespace tnv {
namespace {

std::string LogPath() {
  char dir[256];
  Env::Default()->TempDirectory(dir, sizeof(dir));
  return std::string(dir) + kPathSeparator + "Tarnavo.log";
}

std::string ReadLog() {
  std::string text;
  std::unique_ptr<File> file = Env::Default()->OpenFile(LogPath().c_str(), kOpenExisting);
  if (file == nullptr) return text;
  char piece[4096];
  int32_t n;
  while ((n = file->Read(piece, sizeof(piece))) > 0) text.append(piece, n);
  return text;
}

class FetchTest : public ::testing::Test {
 protected:
  void SetUp() override { Env::Default()->RemoveFile(LogPath().c_str()); }

  int32_t Fetch(char* buffer, uint32_t size) {
    return fetcher_.FetchUrl("http://example.invalid/", buffer, size);
  }

  Script script_;
  ScriptedEnv env_{&script_};
  CLog log_{&env_};
  CFetcher fetcher_{&env_, &log_};
};

const char kTraceHead[] =
    "Debug:RP1\r\nDebug:RP2\r\n"
    "Debug:RP3: If you don't see RP4 then Tarnavo/Excel may be blocked by a firewall\r\n"
    "Debug:RP4\r\n";
const char kReadTrace[] =
    "Debug:INR1 If you don't see INR2 then check your firewall\r\nDebug:INR2\r\n";

TEST_F(FetchTest, SuccessfulFetchTracesEveryStepInOrder) {
  script_.body = "a\nb\n";
  script_.piece = 3;
  log_.SetLogLevel(3);
  char buffer[1024];
  memset(buffer, 'Z', sizeof(buffer));
  EXPECT_EQ(Fetch(buffer, sizeof(buffer)), 4);
  EXPECT_STREQ(buffer, "a\nb\n");
  for (size_t i = 4; i < sizeof(buffer); ++i) ASSERT_EQ(buffer[i], '\0') << i;
  std::string expected = std::string(kTraceHead) + "Debug:RP5\r\nDebug:RP6\r\n" + kReadTrace +
                         kReadTrace + kReadTrace + "Debug:INR4\r\nDebug:RP7\r\n" +
                         "Test build 5 OK: Read 4. Bufsize=1024 strlen=4 Symbols quoted=2\r\n\r\n" +
                         "a\nb\n\r\n";
  EXPECT_EQ(ReadLog(), expected);
  EXPECT_EQ(script_.last_agent, kFetchUserAgent);
  EXPECT_STREQ(fetcher_.LastMessage, "");
  EXPECT_STREQ(fetcher_.HeaderBuffer(), "HTTP/1.1 200 OK\r\n\r\n");
}

TEST_F(FetchTest, WhatEachLevelWrites) {
  struct Case {
    int32_t level;
    bool reachable;
    std::string log;
  } cases[] = {
      {0, true, ""},
      {0, false, ""},
      {1, true, "Test build 5 OK: Read 2. Bufsize=64 strlen=2 Symbols quoted=0\r\n\r\nok\r\n"},
      {2, false, "Server unreachable. Check Internet connection.\r\n"},
      {3, false, std::string(kTraceHead) + "Server unreachable. Check Internet connection.\r\n"},
  };
  for (const Case& c : cases) {
    Env::Default()->RemoveFile(LogPath().c_str());
    script_.body = "ok";
    script_.response = c.reachable;
    log_.SetLogLevel(c.level);
    char buffer[64];
    Fetch(buffer, sizeof(buffer));
    EXPECT_EQ(ReadLog(), c.log) << c.level;
  }
}

TEST_F(FetchTest, NoResponseLeavesBufferAndHeadersAndSetsTheMessage) {
  script_.headers = "HTTP/1.1 200 OK\r\nX-First: 1\r\n\r\n";
  script_.body = "first";
  char buffer[16];
  ASSERT_EQ(Fetch(buffer, sizeof(buffer)), 5);
  for (bool session : {true, false}) {
    script_.session = session;
    script_.response = false;
    memset(buffer, 'Z', sizeof(buffer));
    EXPECT_EQ(Fetch(buffer, sizeof(buffer)), 0);
    EXPECT_EQ(std::string(buffer, sizeof(buffer)), std::string(sizeof(buffer), 'Z'));
    EXPECT_STREQ(fetcher_.LastMessage, kServerUnreachable);
    EXPECT_STREQ(fetcher_.HeaderBuffer(), "HTTP/1.1 200 OK\r\nX-First: 1\r\n\r\n");
  }
  // A later success keeps the message.
  script_.session = script_.response = true;
  EXPECT_EQ(Fetch(buffer, sizeof(buffer)), 5);
  EXPECT_STREQ(fetcher_.LastMessage, kServerUnreachable);
}

TEST_F(FetchTest, BodyIsCutToTheBufferSizeLessOne) {
  script_.body = std::string(2000, 'x');
  script_.piece = 100;
  char buffer[256];
  buffer[255] = 'Z';
  EXPECT_EQ(Fetch(buffer, 255), 254);
  EXPECT_EQ(buffer[254], '\0');
  EXPECT_EQ(buffer[255], 'Z');
  EXPECT_EQ(strlen(buffer), 254u);
  // Three full pieces, the cut fourth, then the read of 0 bytes that the used-up room gives.
  EXPECT_EQ(script_.reads, 4u);
}

TEST_F(FetchTest, BodyWithNulIsCountedWhole) {
  script_.body = std::string(10, 'a') + '\0' + std::string(39, 'b');
  log_.SetLogLevel(1);
  char buffer[100];
  EXPECT_EQ(Fetch(buffer, sizeof(buffer)), 50);
  EXPECT_EQ(std::string(buffer, 50), script_.body);
  std::string log = ReadLog();
  EXPECT_EQ(log.rfind("Test build 5 Error: Read 50. Bufsize=100 strlen=10 Symbols quoted=0\r\n\r\n", 0),
            0u);
  EXPECT_NE(log.find(script_.body), std::string::npos);
}

TEST_F(FetchTest, FailedReadEndsWithWhatArrived) {
  script_.body = "partial";
  script_.piece = 4;
  script_.fail_at_end = true;
  char buffer[100];
  EXPECT_EQ(Fetch(buffer, sizeof(buffer)), 7);
  EXPECT_STREQ(buffer, "partial");
  EXPECT_EQ(script_.reads, 3u);
}

TEST_F(FetchTest, EmptyBodyIsNothingFetchedButKeepsHeaders) {
  script_.headers = "HTTP/1.1 204 No Content\r\n\r\n";
  char buffer[8];
  EXPECT_EQ(Fetch(buffer, sizeof(buffer)), 0);
  EXPECT_STREQ(fetcher_.HeaderBuffer(), "HTTP/1.1 204 No Content\r\n\r\n");
  EXPECT_STREQ(fetcher_.LastMessage, "");
}

TEST_F(FetchTest, HeaderBufferHoldsAtMost999CharactersWithNulsAsSpaces) {
  struct Case {
    std::string headers;
    std::string expected;
  } cases[] = {
      {std::string("HTTP/1.1 200 OK\r\nresp: a\0b\r\n\r\n", 30),
       "HTTP/1.1 200 OK\r\nresp: a b\r\n\r\n"},
      {"HTTP/1.1 200 OK\r\nX: " + std::string(5000, 'h') + "\r\n\r\n",
       ("HTTP/1.1 200 OK\r\nX: " + std::string(5000, 'h')).substr(0, 999)},
      {"HTTP/1.1 200 OK\r\nX: " + std::string(975, 'h') + "\r\n\r\n",  // 999 characters
       "HTTP/1.1 200 OK\r\nX: " + std::string(975, 'h') + "\r\n\r\n"},
      {"HTTP/1.1 200 OK\r\nX: " + std::string(976, 'h') + "\r\n\r\n",  // 1000 characters
       "HTTP/1.1 200 OK\r\nX: " + std::string(976, 'h') + "\r\n\r"},
  };
  for (const Case& c : cases) {
    script_.headers = c.headers;
    script_.body = "b";
    char buffer[8];
    Fetch(buffer, sizeof(buffer));
    EXPECT_EQ(std::string(fetcher_.HeaderBuffer()), c.expected);
  }
}

TEST(CountCharTest, CountsUpToTheTerminator) {
  EXPECT_EQ(CountChar("", '\n'), 0);
  EXPECT_EQ(CountChar("a\nb\n\n", '\n'), 3);
  EXPECT_EQ(CountChar("a\nb\0\n", '\n'), 1);
}

}  // namespace
}  // namespace tnv
