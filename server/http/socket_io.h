// The socket calls of the HTTP layer that differ between POSIX sockets and Winsock: waits
// with a bound, one receive, one send (waiting, or not), the listening socket's exclusive hold
// of its port, the connection's end, and address texts as bytes. socket_io_posix.cc and
// socket_io_win32.cc implement them.
#ifndef TNV_SERVER_HTTP_SOCKET_IO_H_
#define TNV_SERVER_HTTP_SOCKET_IO_H_

#include <httplib.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

namespace serve {

// Waits until the socket has data (or an end or error to read) or timeout is up. A wait is
// never shorter than asked (rounded up to milliseconds) nor longer than a minute.
bool WaitReadable(socket_t sock, std::chrono::steady_clock::duration timeout);
// Waits until the socket takes data, and has no error, or timeout is up.
bool WaitWritable(socket_t sock, std::chrono::steady_clock::duration timeout);

// One receive and one send; a negative answer for an error. Interrupted calls are resumed; a
// send to a peer that has gone raises no signal.
ssize_t ReceiveSome(socket_t sock, char* buffer, size_t size);
ssize_t SendSome(socket_t sock, const char* data, size_t size);
// The same without a wait: when the socket has no data (or no room) yet, a negative answer
// with *would_wait set; otherwise as above, with *would_wait false.
ssize_t ReceiveNow(socket_t sock, char* buffer, size_t size, bool* would_wait);
ssize_t SendNow(socket_t sock, const char* data, size_t size, bool* would_wait);

// Replies go out at once.
void SetNoDelay(socket_t sock);
// The option of a listening socket, before it binds, that makes its hold on the port its own:
// no second server can bind the same address and port, while the port stays free to bind
// again over connections that a previous server left in TIME_WAIT.
void HoldPortExclusively(socket_t sock);

// Both ends of a socket's address as text and port; false when the socket has none.
bool PeerAddress(socket_t sock, std::string* ip, int* port);
bool LocalAddress(socket_t sock, std::string* ip, int* port);

// address, IPv4 or IPv6 text, as 16 bytes (IPv4 mapped into IPv6); false for another text.
bool AddressBytes(const std::string& address, std::array<uint8_t, 16>* bytes);

// Ends a served connection in both directions and closes its socket.
void CloseConnection(socket_t sock);

}  // namespace serve

#endif  // TNV_SERVER_HTTP_SOCKET_IO_H_
