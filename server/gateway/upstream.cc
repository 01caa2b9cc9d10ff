#include "server/gateway/upstream.h"

#include <chrono>
#include <cstdio>

namespace gateway {

std::string UrlForLog(const std::string& url) {
  static const char kCrumb[] = "crumb=";
  std::string out = url;
  size_t at = 0;
  while ((at = out.find(kCrumb, at)) != std::string::npos) {
    if (at > 0 && out[at - 1] != '?' && out[at - 1] != '&') {  // a longer name that ends so
      at += sizeof(kCrumb) - 1;
      continue;
    }
    size_t value = at + sizeof(kCrumb) - 1;
    size_t end = out.find('&', value);
    if (end == std::string::npos) end = out.size();
    out.replace(value, end - value, "***");
    at = value + 3;
  }
  return out;
}

Upstream::Upstream(std::string name, std::string base_url, std::vector<std::string> headers,
                   HttpLimits limits, const std::atomic<bool>* cancel, bool verbose)
    : name_(std::move(name)),
      base_url_(std::move(base_url)),
      headers_(std::move(headers)),
      limits_(limits),
      cancel_(cancel),
      verbose_(verbose) {
  while (!base_url_.empty() && base_url_.back() == '/') base_url_.pop_back();
}

HttpReply Upstream::Get(const std::string& path, size_t max_body, int64_t total_timeout_ms) {
  return Transfer(base_url_ + path, HttpRequest(), max_body, total_timeout_ms);
}

HttpReply Upstream::Send(const std::string& url, const HttpRequest& request, size_t max_body) {
  return Transfer(url.compare(0, 1, "/") == 0 ? base_url_ + url : url, request, max_body, 0);
}

HttpReply Upstream::Transfer(const std::string& url, HttpRequest request, size_t max_body,
                             int64_t total_timeout_ms) {
  HttpLimits limits = limits_;
  limits.max_body_bytes = max_body;
  if (total_timeout_ms > 0 && total_timeout_ms < limits.total_timeout_ms) {
    limits.total_timeout_ms = total_timeout_ms;
  }
  request.headers.insert(request.headers.begin(), headers_.begin(), headers_.end());
  ++requests_;
  auto start = std::chrono::steady_clock::now();
  HttpReply reply = HttpSend(url, request, limits, cancel_);
  if (verbose_) {
    long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - start).count();
    if (reply.complete) {
      fprintf(stderr, "tnv serve: %s %s %s -> %ld, %zu bytes, %lld ms\n", name_.c_str(),
              request.form != nullptr ? "POST" : "GET", UrlForLog(url).c_str(), reply.status, reply.body.size(), ms);
    } else {
      fprintf(stderr, "tnv serve: %s %s %s -> %s, %lld ms\n", name_.c_str(),
              request.form != nullptr ? "POST" : "GET", UrlForLog(url).c_str(),
              reply.error.c_str(), ms);
    }
  }
  return reply;
}

}  // namespace gateway
