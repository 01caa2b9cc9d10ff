#include "server/gateway_options.h"

#include <cstdlib>
#include <set>

#include "server/gateway/source.h"
#include "server/text/decimal.h"

namespace serve {

namespace {

constexpr int64_t kLongestMs = 366LL * 24 * 3600 * 1000;
constexpr long kMostPerMinute = 1000000;

// NAME=VALUE with a known service name.
bool ServicePair(const std::string& text, std::string* name,
                 std::string* value, std::string* error) {
  size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0 || equals + 1 == text.size()) {
    *error = "takes NAME=VALUE, not " + text;
    return false;
  }
  *name = text.substr(0, equals);
  *value = text.substr(equals + 1);
  if (gateway::FindSourceInfo(*name) == nullptr) {
    *error = "unknown service " + *name;
    return false;
  }
  return true;
}

bool Duration(const std::string& text, int64_t* ms, std::string* error) {
  if (!ParseDuration(text, ms)) {
    *error = "takes a duration (90, 1.5s, 500ms, 5m, 12h), not " + text;
    return false;
  }
  return true;
}

}  // namespace

bool ParseSourceList(const std::string& list, std::vector<std::string>* services,
                     FilePlace* file, std::string* error) {
  services->clear();
  *file = FilePlace::kNone;
  std::set<std::string> seen;
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string name = list.substr(start, comma - start);
    start = comma + 1;
    if (name.empty()) {
      *error = "an empty name in the list";
      return false;
    }
    if (!seen.insert(name).second) {
      *error = name + " named twice";
      return false;
    }
    if (name == kFileSource) {
      *file = services->empty() ? FilePlace::kFirst : FilePlace::kLater;
    } else if (gateway::FindSourceInfo(name) != nullptr) {
      services->push_back(name);
    } else {
      std::string known = kFileSource;
      for (const std::string& n : gateway::SourceNames()) known += ", " + n;
      *error = "unknown source \"" + name + "\" (known: " + known + ")";
      return false;
    }
  }
  return true;
}

bool ParseDuration(const std::string& text, int64_t* ms) {
  static const struct {
    const char* suffix;
    double scale;
  } kUnits[] = {{"ms", 1}, {"s", 1000}, {"m", 60000}, {"h", 3600000}};
  std::string number = text;
  double scale = 1000;
  for (const auto& u : kUnits) {
    size_t n = std::string(u.suffix).size();
    if (text.size() > n && text.compare(text.size() - n, n, u.suffix) == 0) {
      number = text.substr(0, text.size() - n);
      scale = u.scale;
      break;
    }
  }
  std::optional<double> value = textform::ParseDecimal(number, false);
  if (!value) return false;
  double total = *value * scale;
  if (total > static_cast<double>(kLongestMs)) return false;
  *ms = static_cast<int64_t>(total);
  return true;
}

bool SetGatewayOption(ServeOptions* options, const std::string& name, const std::string& value,
                      std::string* error) {
  gateway::GatewayOptions& g = options->gateway;
  if (name == "source") {
    std::vector<std::string> services;
    FilePlace file;
    if (!ParseSourceList(value, &services, &file, error)) return false;
    options->sources = value;
    return true;
  }
  if (name == "upstream") {
    std::string service, url;
    if (!ServicePair(value, &service, &url, error)) return false;
    if (url.compare(0, 7, "http://") != 0 && url.compare(0, 8, "https://") != 0) {
      *error = "takes NAME=URL with an http:// or https:// address, not " + value;
      return false;
    }
    g.base_urls[service] = url;
    return true;
  }
  if (name == "rate") {
    std::string service, rate;
    if (!ServicePair(value, &service, &rate, error)) return false;
    size_t slash = rate.find('/');
    std::string unit = slash == std::string::npos ? "min" : rate.substr(slash + 1);
    std::string count = rate.substr(0, slash);
    char* end = nullptr;
    long n = strtol(count.c_str(), &end, 10);
    long factor = unit == "min" || unit == "day" ? 1 : unit == "s" ? 60 : 0;
    if (count.empty() || *end != '\0' || n < 1 || factor == 0 || n > kMostPerMinute / factor) {
      *error = "takes NAME=N/min, NAME=N/s or NAME=N/day with N from 1, not " + value;
      return false;
    }
    (unit == "day" ? g.per_day : g.per_minute)[service] = static_cast<int>(n * factor);
    return true;
  }
  if (name == "quote-ttl") return Duration(value, &g.quote_ttl_ms, error);
  if (name == "history-ttl") return Duration(value, &g.history_ttl_ms, error);
  if (name == "answer-within") return Duration(value, &g.answer_within_ms, error);
  if (name == "offline") {
    g.offline = true;
    return true;
  }
  if (name == "allow") {
    size_t start = 0;
    while (start <= value.size()) {
      size_t comma = value.find(',', start);
      if (comma == std::string::npos) comma = value.size();
      AddressRange range;
      if (!ParseAddressRange(value.substr(start, comma - start), &range)) {
        *error = "takes addresses or ranges ADDR/PREFIX, comma-separated, not " + value;
        return false;
      }
      options->allow.push_back(range);
      start = comma + 1;
    }
    return true;
  }
  if (name == "client-rate") {
    std::string count = value.size() > 4 && value.compare(value.size() - 4, 4, "/min") == 0
                            ? value.substr(0, value.size() - 4) : value;
    char* end = nullptr;
    long n = strtol(count.c_str(), &end, 10);
    if (count.empty() || *end != '\0' || n < 1 || n > kMostPerMinute) {
      *error = "takes N/min with N from 1, not " + value;
      return false;
    }
    options->client_per_minute = static_cast<int>(n);
    return true;
  }
  if (name == "listen") {
    if (value.empty()) {
      *error = "takes an address";
      return false;
    }
    options->listen = value;
    return true;
  }
  *error = "no such option";
  return false;
}

}  // namespace serve
