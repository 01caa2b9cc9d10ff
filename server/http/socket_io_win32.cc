#include "server/http/socket_io.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>

namespace serve {

namespace {

// Rounded up, so that a wait never ends before its time.
int Milliseconds(std::chrono::steady_clock::duration d) {
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
  return static_cast<int>(std::max<decltype(ms)>(0, std::min<decltype(ms)>(ms, 60000)));
}

int Poll(socket_t sock, short events, std::chrono::steady_clock::duration timeout, short* revents) {
  WSAPOLLFD p{sock, events, 0};
  int ready = WSAPoll(&p, 1, Milliseconds(timeout));
  *revents = p.revents;
  return ready;
}

bool AddressOf(const sockaddr_storage& address, std::string* ip, int* port) {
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
    return false;
  }
  *ip = text;
  return true;
}

// Winsock takes at most an int's worth of bytes a call.
int Chunk(size_t size) { return static_cast<int>(std::min<size_t>(size, 1u << 30)); }

}  // namespace

bool WaitReadable(socket_t sock, std::chrono::steady_clock::duration timeout) {
  short revents = 0;
  return Poll(sock, POLLRDNORM, timeout, &revents) > 0;
}

bool WaitWritable(socket_t sock, std::chrono::steady_clock::duration timeout) {
  short revents = 0;
  return Poll(sock, POLLWRNORM, timeout, &revents) > 0 && (revents & (POLLERR | POLLHUP)) == 0;
}

ssize_t ReceiveSome(socket_t sock, char* buffer, size_t size) {
  return recv(sock, buffer, Chunk(size), 0);
}

// Winsock raises no signal for a peer that has gone.
ssize_t SendSome(socket_t sock, const char* data, size_t size) {
  return send(sock, data, Chunk(size), 0);
}

// Winsock's recv and send have no per-call flag that keeps them from waiting, and the socket
// stays blocking for cpp-httplib: a wait of no time says whether the call would wait.
ssize_t ReceiveNow(socket_t sock, char* buffer, size_t size, bool* would_wait) {
  *would_wait = !WaitReadable(sock, std::chrono::steady_clock::duration::zero());
  return *would_wait ? -1 : ReceiveSome(sock, buffer, size);
}

ssize_t SendNow(socket_t sock, const char* data, size_t size, bool* would_wait) {
  *would_wait = !WaitWritable(sock, std::chrono::steady_clock::duration::zero());
  return *would_wait ? -1 : SendSome(sock, data, size);
}

void SetNoDelay(socket_t sock) {
  BOOL yes = TRUE;
  setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof(yes));
}

// SO_EXCLUSIVEADDRUSE alone. Windows binds over connections in TIME_WAIT without SO_REUSEADDR,
// which there would let another socket take the port over; set before SO_EXCLUSIVEADDRUSE it
// also makes that option fail under Wine (WSAEINVAL).
void HoldPortExclusively(socket_t sock) {
  BOOL yes = TRUE;
  setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
             sizeof(yes));
}

bool PeerAddress(socket_t sock, std::string* ip, int* port) {
  sockaddr_storage address{};
  int length = sizeof(address);
  return getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
         AddressOf(address, ip, port);
}

bool LocalAddress(socket_t sock, std::string* ip, int* port) {
  sockaddr_storage address{};
  int length = sizeof(address);
  return getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
         AddressOf(address, ip, port);
}

void CloseConnection(socket_t sock) {
  shutdown(sock, SD_BOTH);
  closesocket(sock);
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
