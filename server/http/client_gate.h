// Who may use tnv serve, and how fast: clients on loopback always; others only from the
// address ranges of --allow ("192.168.1.0/24", "10.0.0.7", "fd00::/8"), each paced to a number
// of requests a minute. The rest get 403 before any work is done, and a client over its pace
// 429.
#ifndef TNV_SERVER_HTTP_CLIENT_GATE_H_
#define TNV_SERVER_HTTP_CLIENT_GATE_H_

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace serve {

// An address range: an IPv4 or IPv6 address with an optional "/prefix".
struct AddressRange {
  std::array<uint8_t, 16> bytes{};  // IPv4 as ::ffff:a.b.c.d
  int prefix = 128;
};

// Parses one range; false for anything else.
bool ParseAddressRange(const std::string& text, AddressRange* range);

// Whether address (as the socket names it) is on loopback: 127.0.0.0/8, ::1, ::ffff:127.x.
bool IsLoopbackAddress(const std::string& address);

class ClientGate {
 public:
  enum Verdict { kServe, kForbidden, kTooFast };

  ClientGate(std::vector<AddressRange> allowed, int per_minute)
      : allowed_(std::move(allowed)), per_minute_(per_minute) {}

  // The verdict on one request of the client at address, at now_ms; a paced client's request
  // counts against its pace.
  Verdict Admit(const std::string& address, int64_t now_ms);

 private:
  struct Bucket {
    double tokens = 0;
    int64_t at_ms = 0;
  };
  static constexpr size_t kMaxClients = 4096;  // paced clients remembered

  std::vector<AddressRange> allowed_;
  int per_minute_;
  std::mutex mutex_;
  std::map<std::string, Bucket> buckets_;
};

}  // namespace serve

#endif  // TNV_SERVER_HTTP_CLIENT_GATE_H_
