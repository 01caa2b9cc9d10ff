// The libcurl client against small raw-socket servers on 127.0.0.1, each serving one scripted
// connection: what it sends, and whether it then holds the connection, closes it or resets it.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "helpers/raw_http_server.h"
#include "platform/env.h"

namespace tnv {
namespace {

using Reply = RawHttpServer::Reply;
using Ending = RawHttpServer::Ending;

// What the client is handed by the fetch above it: any agent, timeout and header room will do.
constexpr char kAgent[] = "Mozilla/4.0 (compatible; tnv test)";
constexpr uint32_t kConnectMs = 15000;
constexpr uint32_t kHeaderRoom = 1000;

std::string Response(const std::string& status_line, const std::string& headers,
                     const std::string& body) {
  return status_line + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + headers +
         "\r\n" + body;
}

std::unique_ptr<HttpRequest> Open(const std::string& url, uint32_t stall_ms = 2000) {
  std::unique_ptr<HttpSession> session = Env::Default()->OpenSession(kAgent);
  EXPECT_NE(session, nullptr);
  if (session == nullptr) return nullptr;
  session->SetConnectTimeout(kConnectMs);
  session->SetReceiveTimeout(stall_ms);
  return session->OpenUrl(url.c_str());
}

std::string Headers(HttpRequest* request) {
  char out[kHeaderRoom];
  uint32_t length = 0;
  request->QueryRawHeaders(out, sizeof(out), &length);
  return out;
}

// Reads until a read returns 0 or fails; *failed tells which.
std::string ReadBody(HttpRequest* request, uint32_t piece, bool* failed) {
  std::string body;
  std::vector<char> buffer(piece);
  *failed = false;
  for (;;) {
    uint32_t got = 0;
    bool ok = request->Read(buffer.data(), piece, &got);
    EXPECT_LE(got, piece);
    body.append(buffer.data(), got);
    if (!ok) {
      *failed = true;
      return body;
    }
    if (got == 0) return body;
  }
}

TEST(HttpCurlTest, FinalResponseHeadersAndBodyAfterRedirect) {
  RawHttpServer server({{Response("HTTP/1.1 302 Found", "Location: /there\r\nX-First: 1\r\n", "")},
                         {Response("HTTP/1.1 200 OK", "X-Second: 2\r\n", "a\nb\n")}});
  std::unique_ptr<HttpRequest> request = Open(server.Url("/here"));
  ASSERT_NE(request, nullptr);
  std::string headers = Headers(request.get());
  EXPECT_EQ(headers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << headers;
  EXPECT_NE(headers.find("X-Second: 2\r\n"), std::string::npos);
  EXPECT_EQ(headers.find("X-First"), std::string::npos);
  EXPECT_EQ(headers.substr(headers.size() - 4), "\r\n\r\n");
  bool failed = false;
  EXPECT_EQ(ReadBody(request.get(), 100, &failed), "a\nb\n");
  EXPECT_FALSE(failed);
  EXPECT_EQ(server.connections(), 2);
}

TEST(HttpCurlTest, RequestCarriesTheAgentAndEscapedSpacesOnly) {
  RawHttpServer server({{Response("HTTP/1.1 200 OK", "", "ok")}});
  std::unique_ptr<HttpRequest> request = Open(server.Url("/a b?s=X Y&f=1"));
  ASSERT_NE(request, nullptr);
  std::string sent = server.last_request();
  EXPECT_EQ(sent.rfind("GET /a%20b?s=X%20Y&f=1 HTTP/1.1\r\n", 0), 0u) << sent;
  EXPECT_NE(sent.find(std::string("\r\nUser-Agent: ") + kAgent + "\r\n"),
            std::string::npos);
  EXPECT_EQ(sent.find("Accept-Encoding"), std::string::npos);
}

TEST(HttpCurlTest, ErrorStatusIsAResponse) {
  RawHttpServer server({{Response("HTTP/1.1 404 Not Found", "", "missing")}});
  std::unique_ptr<HttpRequest> request = Open(server.Url("/x"));
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(Headers(request.get()).rfind("HTTP/1.1 404 Not Found\r\n", 0), 0u);
  bool failed = false;
  EXPECT_EQ(ReadBody(request.get(), 3, &failed), "missing");
  EXPECT_FALSE(failed);
}

TEST(HttpCurlTest, LongHeadersReportTheirLengthAndKeepTheirStart) {
  std::string filler(5000, 'h');
  RawHttpServer server({{Response("HTTP/1.1 200 OK", "X-Long: " + filler + "\r\n", "b")}});
  std::unique_ptr<HttpRequest> request = Open(server.Url("/x"));
  ASSERT_NE(request, nullptr);
  char out[kHeaderRoom + 8];
  memset(out, '#', sizeof(out));
  uint32_t length = 0;
  EXPECT_FALSE(request->QueryRawHeaders(out, kHeaderRoom, &length));
  EXPECT_GT(length, 5000u);
  EXPECT_EQ(strlen(out), kHeaderRoom - 1);
  EXPECT_EQ(std::string(out, 17), "HTTP/1.1 200 OK\r\n");
  EXPECT_EQ(out[kHeaderRoom], '#');
}

TEST(HttpCurlTest, LongBodyIsPulledInSmallPieces) {
  std::string body(2 * 1024 * 1024, 'x');
  for (size_t i = 0; i < body.size(); i += 997) body[i] = static_cast<char>('a' + i % 26);
  RawHttpServer server({{Response("HTTP/1.1 200 OK", "", body)}});
  std::unique_ptr<HttpRequest> request = Open(server.Url("/big"));
  ASSERT_NE(request, nullptr);
  char piece[255];
  uint32_t got = 0;
  ASSERT_TRUE(request->Read(piece, sizeof(piece), &got));
  ASSERT_EQ(got, sizeof(piece));
  EXPECT_EQ(std::string(piece, got), body.substr(0, got));
  ASSERT_TRUE(request->Read(piece, sizeof(piece), &got));
  EXPECT_EQ(std::string(piece, got), body.substr(255, got));
  bool failed = false;
  EXPECT_EQ(ReadBody(request.get(), 4096, &failed), body.substr(255 + got));
  EXPECT_FALSE(failed);
}

TEST(HttpCurlTest, ReadOfZeroRoomSucceedsWithNothing) {
  RawHttpServer server({{Response("HTTP/1.1 200 OK", "", "body")}});
  std::unique_ptr<HttpRequest> request = Open(server.Url("/x"));
  ASSERT_NE(request, nullptr);
  char piece[1];
  uint32_t got = 7;
  EXPECT_TRUE(request->Read(piece, 0, &got));
  EXPECT_EQ(got, 0u);
}

TEST(HttpCurlTest, FaultsEndTheBodyWithWhatArrived) {
  // Plain texts in the table: GCC 12 at -O3 sees strings nested in an array of aggregates as
  // maybe uninitialized.
  struct Case {
    const char* name;
    const char* reply;
    Ending ending;
    const char* expected;
  } cases[] = {
      {"reset in mid-body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial",
       Ending::kReset, "partial"},
      {"close in mid-body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial",
       Ending::kClose, "partial"},
      {"stall in mid-body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial",
       Ending::kHold, "partial"},
  };
  for (const Case& c : cases) {
    RawHttpServer server({{c.reply, c.ending}});
    std::unique_ptr<HttpRequest> request = Open(server.Url("/x"), 300);
    ASSERT_NE(request, nullptr) << c.name;
    bool failed = false;
    EXPECT_EQ(ReadBody(request.get(), 50, &failed), c.expected) << c.name;
    EXPECT_TRUE(failed) << c.name;
  }
}

TEST(HttpCurlTest, NoResponseGivesNoRequest) {
  int closed_port;
  {
    RawHttpServer probe({{""}});
    closed_port = std::stoi(probe.Url("").substr(strlen("http://127.0.0.1:")));
  }
  std::string closed = "http://127.0.0.1:" + std::to_string(closed_port) + "/";
  RawHttpServer silent({{"", Ending::kHold}});
  RawHttpServer hangs_up({{"", Ending::kClose}});
  RawHttpServer headers_stall({{"HTTP/1.1 200 OK\r\nContent-Len", Ending::kHold}});
  for (const std::string& url : {closed, silent.Url("/"), hangs_up.Url("/"),
                                 headers_stall.Url("/"), std::string("notaurl")}) {
    errno = 0;
    EXPECT_EQ(Open(url, 300), nullptr) << url;
    EXPECT_NE(errno, 0) << url;
  }
}

}  // namespace
}  // namespace tnv
