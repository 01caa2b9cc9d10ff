#include "env/value_map.h"

#include <cstring>

namespace tnv {

namespace {

char Folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool NoCaseLess::operator()(const std::string& a, const std::string& b) const {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const char x = Folded(a[i]), y = Folded(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  return a.size() < b.size();
}

void StoreValue(ValueMap& values, const char* name, ValueType type, const void* data,
                uint32_t size) {
  std::string bytes(static_cast<const char*>(data), size);
  if (type == kValueString) bytes.push_back('\0');
  values[name] = bytes;
}

bool LoadValue(const ValueMap& values, const char* name, void* out, uint32_t* size) {
  auto it = values.find(name);
  if (it == values.end() || it->second.size() > *size) return false;
  memcpy(out, it->second.data(), it->second.size());
  *size = static_cast<uint32_t>(it->second.size());
  return true;
}

}  // namespace tnv
