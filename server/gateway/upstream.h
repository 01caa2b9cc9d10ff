// A source's line to its service: the base address (replaceable for tests, mirrors and
// proxies), the headers that carry its key, the limits of a transfer and the count of
// requests made. The key travels in a header only, so no URL that is logged holds it.
#ifndef TNV_SERVER_GATEWAY_UPSTREAM_H_
#define TNV_SERVER_GATEWAY_UPSTREAM_H_

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "server/gateway/http_get.h"

namespace gateway {

// url as a log line may show it: the value of a session's crumb (crumb=...) is masked, since
// with the session's cookie it would let anyone who reads the log act as that session.
std::string UrlForLog(const std::string& url);

class Upstream {
 public:
  // name: the source's name, for log lines. cancel: set when the server stops.
  Upstream(std::string name, std::string base_url, std::vector<std::string> headers,
           HttpLimits limits, const std::atomic<bool>* cancel, bool verbose);

  // GET base_url + path (path begins with "/"), the body bounded by max_body bytes.
  // total_timeout_ms, when positive and below the limit, shortens the transfer's bound.
  HttpReply Get(const std::string& path, size_t max_body, int64_t total_timeout_ms = 0);

  // A request of the service's own kind: url is a path below base_url ("/...") or a whole
  // address of another host of the service; request adds its headers to the source's.
  HttpReply Send(const std::string& url, const HttpRequest& request, size_t max_body);

  int64_t requests() const { return requests_.load(); }
  const std::string& base_url() const { return base_url_; }
  const std::string& name() const { return name_; }

 private:
  HttpReply Transfer(const std::string& url, HttpRequest request, size_t max_body,
                     int64_t total_timeout_ms);

  std::string name_;
  std::string base_url_;
  std::vector<std::string> headers_;
  HttpLimits limits_;
  const std::atomic<bool>* cancel_;
  bool verbose_;
  std::atomic<int64_t> requests_{0};
};

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_UPSTREAM_H_
