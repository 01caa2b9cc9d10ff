// The libcurl client against small raw-socket servers on 127.0.0.1, each serving one scripted
// connection: what it sends, and whether it then holds the connection, closes it or resets it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#include "api/context.h"
#include "platform/env.h"
#include "web/fetch.h"

namespace tnv {
namespace {

enum class Ending { kClose, kHold, kReset };

struct Reply {
  std::string bytes;
  Ending ending = Ending::kClose;
};

// Accepts connections on a free port and answers the n-th with replies[n] (the last one
// repeats). kHold keeps the connection open until the server is destroyed.
class ScriptedServer {
 public:
  explicit ScriptedServer(std::vector<Reply> replies) : replies_(std::move(replies)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    listen(listener_, 8);
    thread_ = std::thread([this] { Serve(); });
  }

  ~ScriptedServer() {
    stop_ = true;
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
  }

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int connections() const { return connections_; }
  std::string last_request() {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_request_;
  }

 private:
  void Serve() {
    std::vector<int> held;
    while (!stop_) {
      int client = accept(listener_, nullptr, nullptr);
      if (client < 0) break;
      const Reply& reply = replies_[std::min<size_t>(connections_, replies_.size() - 1)];
      ++connections_;
      std::string request = ReadRequest(client);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        last_request_ = request;
      }
      SendAll(client, reply.bytes);
      if (reply.ending == Ending::kHold) {
        held.push_back(client);
        continue;
      }
      if (reply.ending == Ending::kReset) {
        linger hard{1, 0};
        setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
      }
      close(client);
    }
    for (int client : held) close(client);
  }

  static std::string ReadRequest(int client) {
    std::string request;
    char piece[1024];
    while (request.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = recv(client, piece, sizeof(piece), 0);
      if (n <= 0) break;
      request.append(piece, static_cast<size_t>(n));
    }
    return request;
  }

  static void SendAll(int client, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      ssize_t n = send(client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<size_t>(n);
    }
  }

  std::vector<Reply> replies_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  std::string last_request_;
  std::thread thread_;
};

std::string Response(const std::string& status_line, const std::string& headers,
                     const std::string& body) {
  return status_line + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + headers +
         "\r\n" + body;
}

std::unique_ptr<HttpRequest> Open(const std::string& url, uint32_t stall_ms = 2000) {
  std::unique_ptr<HttpSession> session = Env::Default()->OpenSession(kFetchUserAgent);
  EXPECT_NE(session, nullptr);
  if (session == nullptr) return nullptr;
  session->SetConnectTimeout(kConnectTimeoutMs);
  session->SetReceiveTimeout(stall_ms);
  return session->OpenUrl(url.c_str());
}

std::string Headers(HttpRequest* request) {
  char out[kHeaderBufferSize];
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
  ScriptedServer server({{Response("HTTP/1.1 302 Found", "Location: /there\r\nX-First: 1\r\n", "")},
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
  ScriptedServer server({{Response("HTTP/1.1 200 OK", "", "ok")}});
  std::unique_ptr<HttpRequest> request = Open(server.Url("/a b?s=X Y&f=1"));
  ASSERT_NE(request, nullptr);
  std::string sent = server.last_request();
  EXPECT_EQ(sent.rfind("GET /a%20b?s=X%20Y&f=1 HTTP/1.1\r\n", 0), 0u) << sent;
  EXPECT_NE(sent.find(std::string("\r\nUser-Agent: ") + kFetchUserAgent + "\r\n"),
            std::string::npos);
  EXPECT_EQ(sent.find("Accept-Encoding"), std::string::npos);
}

TEST(HttpCurlTest, ErrorStatusIsAResponse) {
  ScriptedServer server({{Response("HTTP/1.1 404 Not Found", "", "missing")}});
  std::unique_ptr<HttpRequest> request = Open(server.Url("/x"));
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(Headers(request.get()).rfind("HTTP/1.1 404 Not Found\r\n", 0), 0u);
  bool failed = false;
  EXPECT_EQ(ReadBody(request.get(), 3, &failed), "missing");
  EXPECT_FALSE(failed);
}

TEST(HttpCurlTest, LongHeadersReportTheirLengthAndKeepTheirStart) {
  std::string filler(5000, 'h');
  ScriptedServer server({{Response("HTTP/1.1 200 OK", "X-Long: " + filler + "\r\n", "b")}});
  std::unique_ptr<HttpRequest> request = Open(server.Url("/x"));
  ASSERT_NE(request, nullptr);
  char out[kHeaderBufferSize + 8];
  memset(out, '#', sizeof(out));
  uint32_t length = 0;
  EXPECT_FALSE(request->QueryRawHeaders(out, kHeaderBufferSize, &length));
  EXPECT_GT(length, 5000u);
  EXPECT_EQ(strlen(out), kHeaderBufferSize - 1);
  EXPECT_EQ(std::string(out, 17), "HTTP/1.1 200 OK\r\n");
  EXPECT_EQ(out[kHeaderBufferSize], '#');
}

TEST(HttpCurlTest, LongBodyIsPulledInSmallPieces) {
  std::string body(2 * 1024 * 1024, 'x');
  for (size_t i = 0; i < body.size(); i += 997) body[i] = static_cast<char>('a' + i % 26);
  ScriptedServer server({{Response("HTTP/1.1 200 OK", "", body)}});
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
  ScriptedServer server({{Response("HTTP/1.1 200 OK", "", "body")}});
  std::unique_ptr<HttpRequest> request = Open(server.Url("/x"));
  ASSERT_NE(request, nullptr);
  char piece[1];
  uint32_t got = 7;
  EXPECT_TRUE(request->Read(piece, 0, &got));
  EXPECT_EQ(got, 0u);
}

TEST(HttpCurlTest, FaultsEndTheBodyWithWhatArrived) {
  struct Case {
    const char* name;
    Reply reply;
    std::string expected;
  } cases[] = {
      {"reset in mid-body",
       {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial", Ending::kReset},
       "partial"},
      {"close in mid-body",
       {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial", Ending::kClose},
       "partial"},
      {"stall in mid-body",
       {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial", Ending::kHold},
       "partial"},
  };
  for (const Case& c : cases) {
    ScriptedServer server({c.reply});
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
    ScriptedServer probe({{""}});
    closed_port = std::stoi(probe.Url("").substr(strlen("http://127.0.0.1:")));
  }
  std::string closed = "http://127.0.0.1:" + std::to_string(closed_port) + "/";
  ScriptedServer silent({{"", Ending::kHold}});
  ScriptedServer hangs_up({{"", Ending::kClose}});
  ScriptedServer headers_stall({{"HTTP/1.1 200 OK\r\nContent-Len", Ending::kHold}});
  for (const std::string& url : {closed, silent.Url("/"), hangs_up.Url("/"),
                                 headers_stall.Url("/"), std::string("notaurl")}) {
    errno = 0;
    EXPECT_EQ(Open(url, 300), nullptr) << url;
    EXPECT_NE(errno, 0) << url;
  }
}

TEST(HttpCurlTest, FetchOfAStalledBodyEndsWithWhatArrived) {
  ScriptedServer server({{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial", Ending::kHold},
                         {"", Ending::kHold}});
  SetFetchStallLimit(300);
  CContext context(Env::Default());
  context.SetLogLevel(0);
  char buffer[255];
  EXPECT_EQ(context.FetchUrl(server.Url("/x").c_str(), buffer, sizeof(buffer)), 7);
  EXPECT_STREQ(buffer, "partial");
  EXPECT_STREQ(context.LastMessage, "");
  // A server that accepts and then says nothing: no response.
  EXPECT_EQ(context.FetchUrl(server.Url("/y").c_str(), buffer, sizeof(buffer)), 0);
  EXPECT_STREQ(context.LastMessage, kServerUnreachable);
  SetFetchStallLimit(kStallLimitMs);
  delete[] context.HeaderBuffer;
}

}  // namespace
}  // namespace tnv
