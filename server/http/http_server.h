// The HTTP server under tnv serve: cpp-httplib's server, made fit for a machine that an office
// shares.
//   - A request must arrive whole (request line and headers) within kRequestDeadline of the
//     connection's opening or of the previous reply on it, however slowly its bytes come; a
//     late one gets 408 and the connection is closed.
//   - kMaxConnections connections are served at once, so a few slow clients cannot hold them
//     all, and as many may wait to be accepted.
//   - Replies go out at once (TCP_NODELAY), so a kept-alive request does not wait for the
//     acknowledgement of the previous reply.
//   - A request that the HTTP layer refuses (400, 408, 414, ...) gets a one-line reason as its
//     body; a path that nothing serves gets "not found: PATH".
//   - The listening socket is exclusive: a second server cannot share its port.
#ifndef TNV_SERVER_HTTP_HTTP_SERVER_H_
#define TNV_SERVER_HTTP_HTTP_SERVER_H_

#include <httplib.h>

#include <chrono>
#include <string>

#include "server/http/client_gate.h"

namespace serve {

constexpr std::chrono::seconds kRequestDeadline(10);
constexpr size_t kMaxConnections = 128;

class HttpServer : public httplib::Server {
 public:
  HttpServer();

  // Binds host:port (port 0: a free port) for listen_after_bind(). Returns the port, or -1
  // when it is taken.
  int Bind(const std::string& host, int port);

  // The time a request has to arrive whole: kRequestDeadline unless a test shortens it, so that
  // it sees the cut without waiting it out. Set before listening.
  void set_request_deadline(std::chrono::milliseconds deadline) { request_deadline_ = deadline; }

  // The gate every request passes first (403, 429), before any other work; none lets all in.
  // Set before listening; the gate outlives the server.
  void set_client_gate(ClientGate* gate) { gate_ = gate; }

 private:
  bool process_and_close_socket(socket_t sock) override;

  std::chrono::milliseconds request_deadline_ = kRequestDeadline;
  ClientGate* gate_ = nullptr;
};

}  // namespace serve

#endif  // TNV_SERVER_HTTP_HTTP_SERVER_H_
