#include "server/http/http_server.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "server/http/socket_io.h"

namespace serve {

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kText[] = "text/plain";
constexpr size_t kReadBufferSize = 4096;
// How often a connection that waits for its next request looks whether the server stops.
constexpr std::chrono::milliseconds kStopCheckInterval(200);

// One connection as the HTTP layer reads and writes it. Reads stop at the deadline of the
// request under way, and each waits at most the server's read timeout; writes wait at most
// the write timeout.
class DeadlineStream final : public httplib::Stream {
 public:
  DeadlineStream(socket_t sock, Clock::duration read_timeout, Clock::duration write_timeout)
      : sock_(sock), read_timeout_(read_timeout), write_timeout_(write_timeout) {}

  void StartRequest(Clock::time_point deadline) {
    deadline_ = deadline;
    late_ = false;
    received_ = false;
  }
  // After a refused request the rest of its bytes would read as another request.
  void CloseAfterReply() { closing_ = true; }
  bool closing() const { return closing_; }
  // The deadline passed before the request was read.
  bool late() const { return late_; }
  // Some bytes of the request under way arrived.
  bool received() const { return received_; }
  bool buffered() const { return start_ < end_; }

  bool is_readable() const override {
    return buffered() || WaitReadable(sock_, std::min(read_timeout_, deadline_ - Clock::now()));
  }

  // From now on writes are gathered, and go out together at Flush: a reply leaves in one send
  // rather than one for its headers and one for its body.
  void Gather() { gathering_ = true; }
  // Sends what was gathered and stops gathering; false when the connection took not all of it.
  bool Flush() {
    gathering_ = false;
    bool ok = true;
    for (size_t sent = 0; ok && sent < gathered_.size();) {
      ssize_t n = write(gathered_.data() + sent, gathered_.size() - sent);
      ok = n > 0;
      if (ok) sent += static_cast<size_t>(n);
    }
    gathered_.clear();
    return ok;
  }

  bool is_writable() const override {
    if (gathering_) return true;  // the socket is asked at Flush
    return WaitWritable(sock_, write_timeout_);
  }

  ssize_t read(char* ptr, size_t size) override {
    if (!buffered()) {
      Clock::duration left = deadline_ - Clock::now();
      if (left <= Clock::duration::zero()) {
        late_ = true;
        return -1;
      }
      // Bytes that are there already are taken without a wait.
      bool would_wait = false;
      ssize_t n = ReceiveNow(sock_, buffer_, sizeof(buffer_), &would_wait);
      if (would_wait) {
        if (!WaitReadable(sock_, std::min(read_timeout_, left))) {
          // The wait ended at the deadline rather than at the read timeout.
          late_ = left <= read_timeout_;
          return -1;
        }
        n = ReceiveSome(sock_, buffer_, sizeof(buffer_));
      }
      if (n <= 0) return n;
      start_ = 0;
      end_ = static_cast<size_t>(n);
      received_ = true;
    }
    size_t n = std::min(size, end_ - start_);
    memcpy(ptr, buffer_ + start_, n);
    start_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (gathering_) {
      gathered_.append(ptr, size);
      return static_cast<ssize_t>(size);
    }
    // A socket with room takes the bytes at once; a full one is waited for, at most the
    // write timeout.
    bool would_wait = false;
    ssize_t n = SendNow(sock_, ptr, size, &would_wait);
    if (!would_wait) return n;
    if (!is_writable()) return -1;
    return SendSome(sock_, ptr, size);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    PeerAddress(sock_, &ip, &port);
  }

  void get_local_ip_and_port(std::string& ip, int& port) const override {
    LocalAddress(sock_, &ip, &port);
  }

  socket_t socket() const override { return sock_; }

 private:
  socket_t sock_;
  Clock::duration read_timeout_;
  Clock::duration write_timeout_;
  Clock::time_point deadline_ = Clock::time_point::max();
  bool late_ = false;
  bool received_ = false;
  bool closing_ = false;
  char buffer_[kReadBufferSize];
  size_t start_ = 0;
  size_t end_ = 0;
  bool gathering_ = false;
  std::string gathered_;
};

// The stream of the request that this thread serves, for the error handler.
thread_local DeadlineStream* t_current_stream = nullptr;

std::string TimeoutReason(std::chrono::milliseconds deadline) {
  const long long ms = deadline.count();
  return "request timeout: the request line and headers did not arrive within " +
         (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms");
}

bool KnownMethod(const std::string& method) {
  for (const char* m :
       {"GET", "HEAD", "POST", "PUT", "DELETE", "CONNECT", "OPTIONS", "TRACE", "PATCH", "PRI"}) {
    if (method == m) return true;
  }
  return false;
}

// A method name as it may appear in a reason line: printable ASCII, at most 20 characters.
std::string Shown(const std::string& text) {
  std::string out;
  for (char c : text.substr(0, 20)) out += c > 0x20 && c < 0x7F ? c : '?';
  return text.size() > 20 ? out + "..." : out;
}

// One line that says why the HTTP layer refused a request. The layer fills the request as
// far as it read it: a path only once the request line was accepted.
std::string RefusalReason(const httplib::Request& req, int status,
                          std::chrono::milliseconds deadline) {
  switch (status) {
    case 400:
      if (!req.path.empty()) {
        return "bad request: a header line is malformed (each ends in CR LF) or longer than " +
               std::to_string(CPPHTTPLIB_HEADER_MAX_LENGTH) + " bytes";
      }
      if (!req.method.empty() && !KnownMethod(req.method)) {
        return "bad request: unknown method " + Shown(req.method);
      }
      return "bad request: the request line must be METHOD /PATH HTTP/1.1, ending in CR LF";
    case 404:
      return "not found: " + req.path;
    case 408:
      return TimeoutReason(deadline);
    case 414:
      return "request line longer than " + std::to_string(CPPHTTPLIB_REQUEST_URI_MAX_LENGTH) +
             " bytes";
    default:
      return "request refused (HTTP " + std::to_string(status) + ")";
  }
}

}  // namespace

HttpServer::HttpServer() {
  new_task_queue = [] { return new httplib::ThreadPool(kMaxConnections); };
  // Instead of cpp-httplib's default, which would let a second server share the port silently.
  set_socket_options(HoldPortExclusively);
  set_tcp_nodelay(true);
  set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    ClientGate::Verdict verdict = ClientGate::kServe;
    if (gate_ != nullptr) {
      int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch()).count();
      verdict = gate_->Admit(req.remote_addr, now);
    }
    if (verdict == ClientGate::kForbidden) {
      res.status = 403;
      res.set_content("forbidden: " + req.remote_addr + " is not among the addresses of --allow\n",
                      kText);
      return HandlerResponse::Handled;
    }
    if (verdict == ClientGate::kTooFast) {
      res.status = 429;
      res.set_header("Retry-After", "60");
      res.set_content("too many requests from " + req.remote_addr + "\n", kText);
      return HandlerResponse::Handled;
    }
    if (req.method == "GET" || req.method == "HEAD") return HandlerResponse::Unhandled;
    res.status = 405;
    res.set_header("Allow", "GET, HEAD");
    res.set_content("method not allowed: " + req.method + " (only GET and HEAD are served)\n",
                    kText);
    return HandlerResponse::Handled;
  });
  set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (!res.body.empty()) return;  // a route's own reason
    if (res.status != 404 && t_current_stream != nullptr) {
      if (t_current_stream->late()) res.status = 408;
      t_current_stream->CloseAfterReply();
      res.set_header("Connection", "close");
    }
    res.set_content(RefusalReason(req, res.status, request_deadline_) + "\n", kText);
  });
}

int HttpServer::Bind(const std::string& host, int port) {
  int bound = port == 0 ? bind_to_any_port(host) : (bind_to_port(host, port) ? port : -1);
  // cpp-httplib listens with a backlog of 5: a burst of connections would wait for SYN
  // retransmissions, a second or more each.
  if (bound > 0 && ::listen(svr_sock_, static_cast<int>(kMaxConnections)) != 0) bound = -1;
  return bound > 0 ? bound : -1;
}

bool HttpServer::process_and_close_socket(socket_t sock) {
  SetNoDelay(sock);
  using std::chrono::microseconds;
  using std::chrono::seconds;
  DeadlineStream stream(sock, seconds(read_timeout_sec_) + microseconds(read_timeout_usec_),
                        seconds(write_timeout_sec_) + microseconds(write_timeout_usec_));
  t_current_stream = &stream;
  bool ok = false;
  for (size_t left = keep_alive_max_count_; left > 0; --left) {
    Clock::time_point start = Clock::now();
    // The wait for the next request, up to the keep-alive timeout.
    Clock::time_point idle_end = start + seconds(keep_alive_timeout_sec_);
    bool ready = stream.buffered();
    while (!ready && svr_sock_ != INVALID_SOCKET && Clock::now() < idle_end) {
      Clock::duration wait = std::min<Clock::duration>(kStopCheckInterval, idle_end - Clock::now());
      ready = WaitReadable(sock, wait);
    }
    if (!ready || svr_sock_ == INVALID_SOCKET) break;
    stream.StartRequest(start + request_deadline_);
    bool closed = false;
    stream.Gather();
    ok = process_request(stream, left == 1, closed, nullptr);
    if (!stream.Flush()) ok = false;
    if (stream.late() && !ok && stream.received()) {
      // Cut off inside the request line, where the HTTP layer answers nothing.
      std::string body = TimeoutReason(request_deadline_) + "\n";
      std::string reply =
          "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Type: text/plain\r\n"
          "Content-Length: " +
          std::to_string(body.size()) + "\r\n\r\n" + body;
      stream.write(reply.data(), reply.size());
    }
    if (!ok || closed || stream.late() || stream.closing()) break;
  }
  t_current_stream = nullptr;
  CloseConnection(sock);
  return ok;
}

}  // namespace serve
