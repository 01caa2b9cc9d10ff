/*
 * Splits a request's query into decoded name=value pairs, kept in order. Parse fills the list, and
 * Find and Require look names up in it by linear search.
 */
#include "server/http/query_string.h"

namespace serve {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Decode(const std::string& in, std::string* out, std::string* error) {
  out->clear();
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '%') {
      // Both hex digits must be present: "%4" at the end of the text fails because i + 2 is not
      // below its size.
      int hi = i + 2 < in.size() ? HexValue(in[i + 1]) : -1;
      int lo = i + 2 < in.size() ? HexValue(in[i + 2]) : -1;
      if (hi < 0 || lo < 0) {
        *error = "broken %-escape in the query";
        return false;
      }
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    // The check runs after decoding, so "%0A" is refused just as a raw newline is.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      *error = "control character in the query";
      return false;
    }
    out->push_back(c);
  }
  return true;
}

}  // namespace

std::string QueryOf(const std::string& target) {
  size_t q = target.find('?');
  return q == std::string::npos ? std::string() : target.substr(q + 1);
}

bool QueryString::Parse(const std::string& raw, std::string* error) {
  pairs_.clear();
  size_t start = 0;
  // The <= lets the part after a trailing "&" be read. Empty parts, as in "a=1&&b=2", are skipped.
  while (start <= raw.size()) {
    size_t end = raw.find('&', start);
    if (end == std::string::npos) end = raw.size();
    std::string part = raw.substr(start, end - start);
    if (!part.empty()) {
      size_t eq = part.find('=');
      std::string name, value;
      // Without "=", substr up to npos takes the whole part as the name, and the value stays
      // empty.
      if (!Decode(part.substr(0, eq), &name, error)) return false;
      if (eq != std::string::npos && !Decode(part.substr(eq + 1), &value, error)) return false;
      if (Find(name) != nullptr) {
        *error = name + "= is given twice";
        return false;
      }
      pairs_.emplace_back(name, value);
    }
    start = end + 1;
  }
  return true;
}

const std::string* QueryString::Find(const std::string& name) const {
  for (const auto& p : pairs_) {
    if (p.first == name) return &p.second;
  }
  return nullptr;
}

bool QueryString::Require(const std::string& name, std::string* value, std::string* error) const {
  const std::string* v = Find(name);
  // A name given as "name=" with nothing after it counts as missing.
  if (v == nullptr || v->empty()) {
    *error = "missing " + name + "=";
    return false;
  }
  *value = *v;
  return true;
}

}  // namespace serve
