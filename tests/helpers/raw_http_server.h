// A raw-socket HTTP server on 127.0.0.1 for tests of the HTTP client: it accepts connections
// on a free port and answers the n-th with the n-th scripted reply (the last one repeats), then
// closes the connection, holds it open until the server is destroyed, or resets it.
#ifndef TNV_TESTS_HELPERS_RAW_HTTP_SERVER_H_
#define TNV_TESTS_HELPERS_RAW_HTTP_SERVER_H_

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tnv {

class RawHttpServer {
 public:
  enum class Ending { kClose, kHold, kReset };

  struct Reply {
    std::string bytes;
    Ending ending = Ending::kClose;
  };

  explicit RawHttpServer(std::vector<Reply> replies) : replies_(std::move(replies)) {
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

  ~RawHttpServer() {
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

}  // namespace tnv

#endif  // TNV_TESTS_HELPERS_RAW_HTTP_SERVER_H_
