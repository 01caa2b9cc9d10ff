// A raw-socket HTTP server on 127.0.0.1 for tests of the HTTP client: it accepts connections
// on a free port and answers the n-th with the n-th scripted reply (the last one repeats), then
// closes the connection, holds it open until the server is destroyed, resets it, or goes on
// sending a repeated piece until the server is destroyed. A held or streaming connection is
// never closed by the server on its own. Builds with POSIX sockets and with Winsock.
#ifndef TNV_TESTS_HELPERS_RAW_HTTP_SERVER_H_
#define TNV_TESTS_HELPERS_RAW_HTTP_SERVER_H_

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tnv {

class RawHttpServer {
 public:
  enum class Ending { kClose, kHold, kReset, kStream };

  struct Reply {
    std::string bytes;
    Ending ending = Ending::kClose;
    // kStream: sent again and again after bytes, with this pause between sends.
    std::string piece = "";
    int pause_ms = 0;
  };

#ifdef _WIN32
  using Socket = SOCKET;
  static constexpr Socket kNoSocket = INVALID_SOCKET;
#else
  using Socket = int;
  static constexpr Socket kNoSocket = -1;
#endif

  explicit RawHttpServer(std::vector<Reply> replies) : replies_(std::move(replies)) {
#ifdef _WIN32
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
#endif
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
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
    ShutDown(listener_);
    CloseSocket(listener_);
    thread_.join();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (Socket client : open_) ShutDown(client);
    }
    for (std::thread& streamer : streamers_) streamer.join();
    for (Socket client : open_) CloseSocket(client);
#ifdef _WIN32
    WSACleanup();
#endif
  }

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int port() const { return port_; }
  int connections() const { return connections_; }
  std::string last_request() {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_request_;
  }

 private:
  static void CloseSocket(Socket s) {
#ifdef _WIN32
    closesocket(s);
#else
    close(s);
#endif
  }

  static void ShutDown(Socket s) {
#ifdef _WIN32
    shutdown(s, SD_BOTH);
#else
    shutdown(s, SHUT_RDWR);
#endif
  }

  void Serve() {
    while (!stop_) {
      Socket client = accept(listener_, nullptr, nullptr);
      if (client == kNoSocket) break;
      if (stop_) {
        CloseSocket(client);
        break;
      }
      int one = 1;
      setsockopt(client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one),
                 sizeof(one));
      const Reply& reply = replies_[std::min<size_t>(connections_, replies_.size() - 1)];
      ++connections_;
      std::string request = ReadRequest(client);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        last_request_ = request;
      }
      SendAll(client, reply.bytes);
      if (reply.ending == Ending::kHold || reply.ending == Ending::kStream) {
        std::lock_guard<std::mutex> lock(mutex_);
        open_.push_back(client);
        if (reply.ending == Ending::kStream) {
          streamers_.emplace_back([this, client, &reply] { Stream(client, reply); });
        }
        continue;
      }
      if (reply.ending == Ending::kReset) {
        linger hard{1, 0};
        setsockopt(client, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard),
                   sizeof(hard));
      }
      CloseSocket(client);
    }
  }

  void Stream(Socket client, const Reply& reply) {
    while (!stop_ && SendAll(client, reply.piece)) {
      if (reply.pause_ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(reply.pause_ms));
      }
    }
  }

  static std::string ReadRequest(Socket client) {
    std::string request;
    char piece[1024];
    while (request.find("\r\n\r\n") == std::string::npos) {
      int n = static_cast<int>(recv(client, piece, sizeof(piece), 0));
      if (n <= 0) break;
      request.append(piece, static_cast<size_t>(n));
    }
    return request;
  }

  static bool SendAll(Socket client, const std::string& bytes) {
#ifdef _WIN32
    constexpr int kFlags = 0;
#else
    constexpr int kFlags = MSG_NOSIGNAL;
#endif
    size_t sent = 0;
    while (sent < bytes.size()) {
      int n = static_cast<int>(send(client, bytes.data() + sent,
                                    static_cast<int>(bytes.size() - sent), kFlags));
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }

  std::vector<Reply> replies_;
  Socket listener_ = kNoSocket;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  std::string last_request_;
  std::vector<Socket> open_;            // held and streaming connections
  std::vector<std::thread> streamers_;  // one per streaming connection
  std::thread thread_;
};

}  // namespace tnv

#endif  // TNV_TESTS_HELPERS_RAW_HTTP_SERVER_H_
