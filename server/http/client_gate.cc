#include "server/http/client_gate.h"

#include <cstdlib>

#include "server/http/socket_io.h"

namespace serve {

namespace {

bool InRange(const std::array<uint8_t, 16>& a, const AddressRange& r) {
  for (int bit = 0; bit < r.prefix; ++bit) {
    int mask = 0x80 >> (bit % 8);
    if ((a[bit / 8] & mask) != (r.bytes[bit / 8] & mask)) return false;
  }
  return true;
}

}  // namespace

bool ParseAddressRange(const std::string& text, AddressRange* range) {
  size_t slash = text.find('/');
  std::string address = text.substr(0, slash);
  if (!AddressBytes(address, &range->bytes)) return false;
  bool v4 = address.find(':') == std::string::npos;
  int most = v4 ? 32 : 128;
  int prefix = most;
  if (slash != std::string::npos) {
    std::string digits = text.substr(slash + 1);
    if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos) {
      return false;
    }
    prefix = atoi(digits.c_str());
    if (prefix > most) return false;
  }
  range->prefix = v4 ? prefix + 96 : prefix;
  return true;
}

bool IsLoopbackAddress(const std::string& address) {
  std::array<uint8_t, 16> bytes;
  if (!AddressBytes(address, &bytes)) return false;
  AddressRange v4, v6;
  ParseAddressRange("127.0.0.0/8", &v4);
  ParseAddressRange("::1", &v6);
  return InRange(bytes, v4) || InRange(bytes, v6);
}

ClientGate::Verdict ClientGate::Admit(const std::string& address, int64_t now_ms) {
  if (IsLoopbackAddress(address)) return kServe;
  std::array<uint8_t, 16> bytes;
  if (!AddressBytes(address, &bytes)) return kForbidden;
  bool allowed = false;
  for (const AddressRange& r : allowed_) allowed = allowed || InRange(bytes, r);
  if (!allowed) return kForbidden;
  if (per_minute_ <= 0) return kServe;
  std::lock_guard<std::mutex> lock(mutex_);
  if (buckets_.size() >= kMaxClients && buckets_.count(address) == 0) {
    // Forgets the clients whose buckets have filled up again: they lose nothing.
    for (auto it = buckets_.begin(); it != buckets_.end();) {
      bool full = it->second.tokens + (now_ms - it->second.at_ms) * per_minute_ / 60000.0 >= per_minute_;
      it = full ? buckets_.erase(it) : std::next(it);
    }
    if (buckets_.size() >= kMaxClients) return kTooFast;
  }
  auto found = buckets_.find(address);
  if (found == buckets_.end()) {
    found = buckets_.emplace(address, Bucket{static_cast<double>(per_minute_), now_ms}).first;
  }
  Bucket& b = found->second;
  b.tokens += (now_ms - b.at_ms) * per_minute_ / 60000.0;
  if (b.tokens > per_minute_) b.tokens = per_minute_;
  b.at_ms = now_ms;
  if (b.tokens < 1) return kTooFast;
  b.tokens -= 1;
  return kServe;
}

}  // namespace serve
