/*
 * Implements the calls of socket_io.h over POSIX sockets. Every wait goes through one poll
 * wrapper, whose timeout is rounded up to whole milliseconds and held between 0 and 60000. Every
 * receive and send repeats on EINTR, so a signal never shows up as an error. The no-wait variants
 * pass MSG_DONTWAIT on each call instead of changing the socket's mode. Both address lookups share
 * one converter from sockaddr_storage to text and port.
 */
#include "server/http/socket_io.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace serve {

namespace {

// Rounded up, so that a wait never ends before its time.
int Milliseconds(std::chrono::steady_clock::duration d) {
  // ceil rounds 1.2 ms up to 2 ms, so the wait is never shorter than asked. A negative duration
  // becomes 0, which makes poll return at once, and 90 s becomes 60000.
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
  return static_cast<int>(std::max<decltype(ms)>(0, std::min<decltype(ms)>(ms, 60000)));
}

// The result is poll's count: 1 when the socket is ready, 0 on timeout, negative on error. After
// an EINTR the whole timeout starts again.
int Poll(socket_t sock, short events, std::chrono::steady_clock::duration timeout, short* revents) {
  pollfd p{sock, events, 0};
  int ready;
  do {
    ready = poll(&p, 1, Milliseconds(timeout));
  } while (ready < 0 && errno == EINTR);
  *revents = p.revents;
  return ready;
}

bool AddressOf(const sockaddr_storage& address, std::string* ip, int* port) {
  // The buffer starts empty, so *ip is empty if inet_ntop writes nothing.
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    inet_ntop(AF_INET, &v4->sin_addr, text, sizeof(text));
    *port = ntohs(v4->sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof(text));
    *port = ntohs(v6->sin6_port);
  } else {
    // Other families, such as AF_UNIX, leave *ip and *port untouched.
    return false;
  }
  *ip = text;
  return true;
}

}  // namespace

bool WaitReadable(socket_t sock, std::chrono::steady_clock::duration timeout) {
  short revents = 0;
  // poll also reports POLLHUP and POLLERR without being asked for them. This call is then true,
  // and the following receive returns 0 or an error.
  return Poll(sock, POLLIN, timeout, &revents) > 0;
}

bool WaitWritable(socket_t sock, std::chrono::steady_clock::duration timeout) {
  short revents = 0;
  // POLLOUT alone is not enough: a reset or hung-up peer makes this false, so no send is tried.
  return Poll(sock, POLLOUT, timeout, &revents) > 0 && (revents & (POLLERR | POLLHUP)) == 0;
}

ssize_t ReceiveSome(socket_t sock, char* buffer, size_t size) {
  ssize_t n;
  do {
    // A result of 0 means the peer has ended its side of the connection in order.
    n = recv(sock, buffer, size, 0);
  } while (n < 0 && errno == EINTR);
  return n;
}

ssize_t SendSome(socket_t sock, const char* data, size_t size) {
  ssize_t n;
  do {
    // With MSG_NOSIGNAL a gone peer gives EPIPE instead of SIGPIPE.
    n = send(sock, data, size, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  return n;
}

ssize_t ReceiveNow(socket_t sock, char* buffer, size_t size, bool* would_wait) {
  ssize_t n;
  do {
    n = recv(sock, buffer, size, MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  *would_wait = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  return n;
}

ssize_t SendNow(socket_t sock, const char* data, size_t size, bool* would_wait) {
  ssize_t n;
  do {
    n = send(sock, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  *would_wait = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  return n;
}

void SetNoDelay(socket_t sock) {
  int yes = 1;
  setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
}

// SO_REUSEADDR lets the socket bind over connections in TIME_WAIT, while cpp-httplib's default
// SO_REUSEPORT would let a second server share the port silently.
void HoldPortExclusively(socket_t sock) {
  int yes = 1;
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

bool PeerAddress(socket_t sock, std::string* ip, int* port) {
  sockaddr_storage address{};
  socklen_t length = sizeof(address);
  // getpeername fails on an unconnected socket, and the call is then false.
  return getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
         AddressOf(address, ip, port);
}

bool LocalAddress(socket_t sock, std::string* ip, int* port) {
  sockaddr_storage address{};
  socklen_t length = sizeof(address);
  return getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
         AddressOf(address, ip, port);
}

void CloseConnection(socket_t sock) {
  // shutdown acts on the connection itself, so the peer sees the end even if another descriptor
  // still refers to the socket.
  shutdown(sock, SHUT_RDWR);
  close(sock);
}

bool AddressBytes(const std::string& address, std::array<uint8_t, 16>* bytes) {
  in_addr v4;
  in6_addr v6;
  if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
    bytes->fill(0);
    (*bytes)[10] = 0xff;
    (*bytes)[11] = 0xff;
    memcpy(bytes->data() + 12, &v4, 4);
    return true;
  }
  if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
    memcpy(bytes->data(), &v6, 16);
    return true;
  }
  return false;
}

}  // namespace serve
