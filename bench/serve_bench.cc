// tnv serve against a static server, in one run: CLIENTS kept-alive connections each send
// REQUESTS requests one after another, first to tnv serve (a process of its own), then to a
// minimal server in this process that answers every request with the bytes that tnv serve gave
// for it, headers and all. Each line gives the time a request over all clients for both and
// their ratio. The cases: /q with SYMBOLS symbols of the data folder and all 55 tags, with one
// tag, /settings; and /q through tnv serve as a gateway (a stand-in for Yahoo's chart service
// on loopback), answered from its warm cache.
//   tnv_serve_bench [--clients 16] [--requests 400] [--symbols 30] [--data DIR] [--tnv PATH]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fake_upstream/fake_upstream.h"
#include "helpers/serve_process.h"

namespace {

using Clock = std::chrono::steady_clock;

// The library's built-in tag list.
constexpr char kTags[] =
    "sa0a5a2bb6c1c4d0d1ee7e8e9f6i5j0j1j4kk3l1m2m3m4m5m6m7m8no0o1pp5p6qrr1r5r6r7s3t1t7t8vxy";

struct Options {
  int clients = 16;
  int requests = 400;
  int symbols = 30;
  std::string data = TNV_DATA_DIR;
  std::string tnv = TNV_TOOL_PATH;
};

int Connect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  int yes = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, const std::string& bytes) {
  for (size_t sent = 0; sent < bytes.size();) {
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// A response after which the server closes the connection.
bool Closes(const std::string& response) {
  size_t end = response.find("\r\n\r\n");
  return response.find("\r\nConnection: close\r\n") < end;
}

// Reads one response (headers, then Content-Length bytes) into *response.
bool ReadResponse(int fd, std::string* response) {
  response->clear();
  char buffer[16384];
  size_t header_end = std::string::npos, total = 0;
  for (;;) {
    if (header_end == std::string::npos) {
      header_end = response->find("\r\n\r\n");
      if (header_end != std::string::npos) {
        header_end += 4;
        size_t at = response->find("Content-Length: ");
        if (at == std::string::npos || at > header_end) return false;
        total = header_end + strtoul(response->c_str() + at + 16, nullptr, 10);
      }
    }
    if (header_end != std::string::npos && response->size() >= total) return true;
    ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
    if (n <= 0) return false;
    response->append(buffer, static_cast<size_t>(n));
  }
}

// Answers the requests of each connection with the bytes that tnv serve gave on one, in
// order, and closes the connection where tnv serve closed it.
class StaticServer {
 public:
  explicit StaticServer(std::vector<std::string> replies) : replies_(std::move(replies)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(a);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
        listen(listener_, 128) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
      return;
    }
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] {
      for (;;) {
        int fd = accept(listener_, nullptr, nullptr);
        if (fd < 0) return;
        int yes = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
        connections_.emplace_back([this, fd] { Serve(fd); });
      }
    });
  }
  ~StaticServer() {
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    if (acceptor_.joinable()) acceptor_.join();
    for (std::thread& t : connections_) t.join();
  }
  int port() const { return port_; }

 private:
  void Serve(int fd) {
    std::string pending;
    char buffer[16384];
    for (size_t served = 0;;) {
      size_t end = pending.find("\r\n\r\n");
      if (end != std::string::npos) {
        pending.erase(0, end + 4);
        const std::string& reply = replies_[std::min(served++, replies_.size() - 1)];
        if (!SendAll(fd, reply) || Closes(reply)) break;
        continue;
      }
      ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
      if (n <= 0) break;
      pending.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
  }

  std::vector<std::string> replies_;
  int listener_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  std::vector<std::thread> connections_;
};

// Microseconds a request over all clients: each client sends `requests` requests, on one
// connection until the server closes it and then on a new one; the wall time of all divided by
// the number of requests.
double Load(int port, const std::string& request, int clients, int requests) {
  std::atomic<bool> bad{false};
  std::vector<std::thread> threads;
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&] {
      int fd = Connect(port);
      std::string response;
      ++ready;
      while (!go) std::this_thread::yield();
      for (int i = 0; i < requests && fd >= 0; ++i) {
        if (!SendAll(fd, request) || !ReadResponse(fd, &response) ||
            response.compare(0, 13, "HTTP/1.1 200 ") != 0) {
          bad = true;
          break;
        }
        if (Closes(response)) {
          close(fd);
          fd = Connect(port);
        }
      }
      if (fd < 0) bad = true;
      if (fd >= 0) close(fd);
    });
  }
  while (ready < clients) std::this_thread::yield();
  auto start = Clock::now();
  go = true;
  for (std::thread& t : threads) t.join();
  double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
  if (bad) fprintf(stderr, "some requests failed\n");
  return us / (static_cast<double>(clients) * requests);
}

void Compare(const char* name, int tnv_port, const std::string& target, const Options& o) {
  const std::string request = "GET " + target +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Tarnavo3\r\n"
                              "Accept: */*\r\n\r\n";
  // The replies of one connection, up to the one after which tnv serve closes it.
  std::vector<std::string> replies;
  int fd = Connect(tnv_port);
  for (std::string reply; fd >= 0 && replies.size() < 1000;) {
    if (!SendAll(fd, request) || !ReadResponse(fd, &reply)) break;
    replies.push_back(reply);
    if (Closes(reply)) break;
  }
  if (fd >= 0) close(fd);
  if (replies.empty()) {
    fprintf(stderr, "%s: no reply from tnv serve\n", name);
    return;
  }
  StaticServer reference(replies);
  // Warm both, then measure one after the other, one client and then all.
  Load(tnv_port, request, o.clients, o.requests / 10 + 1);
  Load(reference.port(), request, o.clients, o.requests / 10 + 1);
  for (int clients : {1, o.clients}) {
    double tnv = Load(tnv_port, request, clients, o.requests);
    double fixed = Load(reference.port(), request, clients, o.requests);
    printf("%-32s %2d client%s  tnv serve %7.1f us  static %6.1f us  ratio %5.2fx  (%zu bytes)\n",
           name, clients, clients == 1 ? " " : "s", tnv, fixed, tnv / fixed, replies[0].size());
    fflush(stdout);
  }
}

bool ParseArgs(int argc, char** argv, Options* o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string name = argv[i], value = argv[i + 1];
    if (name == "--clients") o->clients = atoi(value.c_str());
    else if (name == "--requests") o->requests = atoi(value.c_str());
    else if (name == "--symbols") o->symbols = atoi(value.c_str());
    else if (name == "--data") o->data = value;
    else if (name == "--tnv") o->tnv = value;
    else return false;
  }
  return (argc % 2) == 1 && o->clients > 0 && o->requests > 0 && o->symbols > 0;
}

// The first `count` symbols of the data folder's quotes.csv, joined by "+".
std::string FolderSymbols(const std::string& folder, int count) {
  std::ifstream csv(folder + "/quotes.csv");
  std::string line, list;
  std::getline(csv, line);  // the header
  for (int n = 0; n < count && std::getline(csv, line);) {
    std::string symbol = line.substr(0, line.find(','));
    if (symbol.empty()) continue;
    list += (list.empty() ? "" : "+") + symbol;
    ++n;
  }
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseArgs(argc, argv, &o)) {
    fprintf(stderr, "usage: tnv_serve_bench [--clients N] [--requests N] [--symbols N] "
                    "[--data DIR] [--tnv PATH]\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  const std::string symbols = FolderSymbols(o.data, o.symbols);
  printf("%d kept-alive clients, %d requests each; %d symbols of %s\n", o.clients, o.requests,
         o.symbols, o.data.c_str());
  {
    ServeProcess server;
    if (!server.Start(o.tnv, {"--port", "0", "--data", o.data})) {
      fprintf(stderr, "tnv serve did not start (%s)\n", o.tnv.c_str());
      return 1;
    }
    Compare("/q, all 55 tags, data folder", server.port(),
            "/q?f=" + std::string(kTags) + "&s=" + symbols, o);
    Compare("/q, one tag, data folder", server.port(), "/q?f=l1&s=" + symbols, o);
    Compare("/settings", server.port(), "/settings", o);
  }

  char folder[] = "/tmp/tnv-serve-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  setenv("XDG_CACHE_HOME", folder, 1);
  {
    fake::FakeUpstream upstream;
    if (!upstream.Start()) {
      fprintf(stderr, "the stand-in service did not start\n");
      return 1;
    }
    ServeProcess server;
    if (!server.Start(o.tnv, {"--port", "0", "--source", "yahoo", "--upstream",
                              "yahoo=" + upstream.Url("yahoo")})) {
      fprintf(stderr, "tnv serve did not start as a gateway\n");
      return 1;
    }
    std::string gateway_symbols;
    for (int i = 0; i < o.symbols; ++i) {
      gateway_symbols += (i == 0 ? "" : "+") + ("S" + std::to_string(1000 + i));
    }
    // The first request fills the cache; the comparison then answers from it.
    const std::string target = "/q?f=" + std::string(kTags) + "&s=" + gateway_symbols;
    int fd = Connect(server.port());
    std::string reply;
    if (fd >= 0 && SendAll(fd, "GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n")) {
      ReadResponse(fd, &reply);
    }
    if (fd >= 0) close(fd);
    Compare("/q, all 55 tags, gateway cache", server.port(), target, o);
    server.Stop();
  }
  std::string cache = std::string(folder) + "/Tarnavo3";
  for (const char* f : {"/gateway.sqlite3", "/gateway.sqlite3-wal", "/gateway.sqlite3-shm"}) {
    unlink((cache + f).c_str());
  }
  rmdir(cache.c_str());
  rmdir(folder);
  return 0;
}
