#include "server/http/http_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace serve {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

// Far beyond any answer's time: only a server that never answers runs into it.
constexpr seconds kGiveUp(60);

// An HttpServer with one route, GET /ok, on a free loopback port.
class HttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("ok\n", "text/plain");
    });
    port_ = server_.Bind("127.0.0.1", 0);
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(milliseconds(1));
  }

  void TearDown() override {
    server_.stop();
    thread_.join();
  }

  int Connect() const {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port_));
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    return fd;
  }

  HttpServer server_;
  std::thread thread_;
  int port_ = 0;
};

void SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;  // the server closed: the reply tells why
    sent += static_cast<size_t>(n);
  }
}

// Whether the socket has bytes or its end to read now.
bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

// Everything the server sends until it closes the connection.
std::string ReadToEnd(int fd) {
  std::string all;
  Clock::time_point give_up = Clock::now() + kGiveUp;
  char piece[4096];
  while (Clock::now() < give_up) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    ssize_t n = recv(fd, piece, sizeof(piece), 0);
    if (n <= 0) return all;
    all.append(piece, static_cast<size_t>(n));
  }
  ADD_FAILURE() << "the server kept the connection open; so far: " << all;
  return all;
}

// One reply: its head, then as many body bytes as Content-Length says.
std::string ReadReply(int fd) {
  std::string all;
  Clock::time_point give_up = Clock::now() + kGiveUp;
  char c;
  while (Clock::now() < give_up) {
    size_t head_end = all.find("\r\n\r\n");
    if (head_end != std::string::npos) {
      size_t at = all.find("Content-Length: ");
      size_t length = at < head_end ? strtoul(all.c_str() + at + 16, nullptr, 10) : 0;
      if (all.size() >= head_end + 4 + length) return all;
    }
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    if (recv(fd, &c, 1, 0) <= 0) break;
    all += c;
  }
  ADD_FAILURE() << "no whole reply; got: " << all;
  return all;
}

std::string StatusLine(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

std::string Body(const std::string& reply) {
  size_t at = reply.find("\r\n\r\n");
  return at == std::string::npos ? "" : reply.substr(at + 4);
}

// Requests that the HTTP layer refuses get their status and a one-line reason, and nothing
// after it: the rest of a refused request is never read as another one.
TEST_F(HttpServerTest, RefusedRequestsGetTheirReason) {
  struct Case {
    std::string request;
    const char* status;
    const char* body;
  } cases[] = {
      {"GET /nope HTTP/1.1\r\nConnection: close\r\n\r\n", "HTTP/1.1 404 Not Found",
       "not found: /nope\n"},
      {"GET /" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n",
       "HTTP/1.1 414 URI Too Long", "request line longer than 8192 bytes\n"},
      {"BREW /ok HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 400 Bad Request",
       "bad request: unknown method BREW\n"},
      {"GET /ok HTTP/1.1\nHost: x\n\n", "HTTP/1.1 400 Bad Request",
       "bad request: the request line must be METHOD /PATH HTTP/1.1, ending in CR LF\n"},
      {std::string("GET /ok\0x HTTP/1.1\r\nHost: x\r\n\r\n", 31), "HTTP/1.1 400 Bad Request",
       "bad request: the request line must be METHOD /PATH HTTP/1.1, ending in CR LF\n"},
      {"GET /ok HTTP/1.1\r\nX-Big: " + std::string(100000, 'a') + "\r\n\r\n",
       "HTTP/1.1 400 Bad Request",
       "bad request: a header line is malformed (each ends in CR LF) or longer than 8192 bytes\n"},
      {"POST /ok HTTP/1.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
       "HTTP/1.1 405 Method Not Allowed",
       "method not allowed: POST (only GET and HEAD are served)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.substr(0, 40));
    int fd = Connect();
    SendAll(fd, c.request);
    std::string reply = ReadToEnd(fd);
    close(fd);
    EXPECT_EQ(StatusLine(reply), c.status);
    EXPECT_EQ(Body(reply), c.body);
  }
}

// Clients that trickle a request and never finish it: they keep sending, one byte each tick,
// until told to stop; the odd ones send their request line at once and dawdle in the headers.
class Tricklers {
 public:
  Tricklers(std::vector<int> fds, milliseconds tick) : fds_(std::move(fds)) {
    for (size_t i = 1; i < fds_.size(); i += 2) SendAll(fds_[i], kTrickle.substr(0, 18));
    thread_ = std::thread([this, tick] {
      for (size_t at = 0; !stop_; ++at) {
        for (size_t i = 0; i < fds_.size(); ++i) {
          const size_t offset = (i % 2 == 0 ? at : 18 + at) % kTrickle.size();
          // Once cut off, the server's end is gone: the send fails and is not retried.
          send(fds_[i], &kTrickle[offset], 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        std::this_thread::sleep_for(tick);
      }
    });
  }
  ~Tricklers() {
    stop_ = true;
    thread_.join();
    for (int fd : fds_) close(fd);
  }

 private:
  const std::string kTrickle = "GET /ok HTTP/1.1\r\nX-Slow: " + std::string(200, 'a');
  std::vector<int> fds_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Connections that never finish their request hold a thread each, but not all of them: a
// request on another connection is answered while they are all still open (at the production
// deadline none of them is near its cut).
TEST_F(HttpServerTest, SlowClientsDoNotStarveOthers) {
  constexpr int kSlowClients = 64;
  std::vector<int> slow;
  for (int i = 0; i < kSlowClients; ++i) slow.push_back(Connect());
  Tricklers tricklers(slow, milliseconds(100));

  int fd = Connect();
  SendAll(fd, "GET /ok HTTP/1.1\r\nHost: x\r\n\r\n");
  std::string reply = ReadReply(fd);
  EXPECT_EQ(StatusLine(reply), "HTTP/1.1 200 OK");
  EXPECT_EQ(Body(reply), "ok\n");
  close(fd);
  int answered_early = 0;
  for (int s : slow) answered_early += Readable(s) ? 1 : 0;
  EXPECT_EQ(answered_early, 0)
      << "slow connections were cut off before the normal request was served";
}

// A client that never finishes its request, and never closes, is cut off at the deadline with
// 408 and its connection closed, whether it stopped in its request line or in its headers.
// The deadline is shortened for the test: that the connections end at all shows the bound.
// (The clients go quiet rather than trickle on: bytes that arrive after the server's last read
// would turn its close into a reset that can swallow the reply.)
TEST_F(HttpServerTest, RequestsThatNeverFinishAreCutOffAtTheDeadline) {
  server_.set_request_deadline(milliseconds(50));
  const char* kPartial[] = {"GET /o", "GET /ok HTTP/1.1\r\nX-Slow: aaa"};
  for (const char* partial : kPartial) {
    int fd = Connect();
    SendAll(fd, partial);
    std::string cut = ReadToEnd(fd);
    close(fd);
    EXPECT_EQ(StatusLine(cut), "HTTP/1.1 408 Request Timeout") << partial;
    EXPECT_EQ(Body(cut),
              "request timeout: the request line and headers did not arrive within 50 ms\n")
        << partial;
  }
}

// The server's end of a connection, found by its addresses.
int ServerSideOf(int client) {
  sockaddr_in mine{}, peer{};
  socklen_t length = sizeof(mine);
  getsockname(client, reinterpret_cast<sockaddr*>(&mine), &length);
  DIR* dir = opendir("/proc/self/fd");
  int found = -1;
  while (dirent* entry = readdir(dir)) {
    int fd = atoi(entry->d_name);
    length = sizeof(peer);
    if (fd == client || getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) continue;
    if (peer.sin_family == AF_INET && peer.sin_port == mine.sin_port &&
        peer.sin_addr.s_addr == mine.sin_addr.s_addr) {
      found = fd;
    }
  }
  closedir(dir);
  return found;
}

// Replies go out without waiting for the acknowledgement of the previous one (TCP_NODELAY on
// the accepted connection), and requests sent back to back on it are answered in turn.
TEST_F(HttpServerTest, KeptAliveConnectionsSendAtOnce) {
  int fd = Connect();
  SendAll(fd, "GET /ok HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(StatusLine(ReadReply(fd)), "HTTP/1.1 200 OK");

  int server_side = ServerSideOf(fd);
  ASSERT_GE(server_side, 0);
  int nodelay = 0;
  socklen_t length = sizeof(nodelay);
  ASSERT_EQ(getsockopt(server_side, IPPROTO_TCP, TCP_NODELAY, &nodelay, &length), 0);
  EXPECT_NE(nodelay, 0);

  SendAll(fd, "GET /ok HTTP/1.1\r\nHost: x\r\n\r\nGET /nope HTTP/1.1\r\nConnection: close\r\n\r\n");
  std::string rest = ReadToEnd(fd);
  close(fd);
  EXPECT_EQ(StatusLine(rest), "HTTP/1.1 200 OK");
  EXPECT_NE(rest.find("\r\n\r\nok\nHTTP/1.1 404 Not Found\r\n"), std::string::npos) << rest;
}

}  // namespace
}  // namespace serve
