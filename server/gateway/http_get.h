// One HTTP request to an upstream quote service: certificates verified, redirects followed up
// to a limit (never from https to http) or handed back, a bound on the connection, the whole
// transfer and the body's size. A transfer can be cancelled from another thread (the server
// stopping). http_get.cc holds what every platform shares; http_get_curl.cc (libcurl: proxies
// from the environment, http_proxy, https_proxy, no_proxy) and http_get_winhttp.cc (WinHTTP:
// the system's proxy and certificate store) send the request.
#ifndef TNV_SERVER_GATEWAY_HTTP_GET_H_
#define TNV_SERVER_GATEWAY_HTTP_GET_H_

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace gateway {

struct HttpLimits {
  int64_t connect_timeout_ms = 15000;
  int64_t total_timeout_ms = 30000;
  size_t max_body_bytes = 4u << 20;
  long max_redirects = 5;
};

// What a request adds to a plain GET.
struct HttpRequest {
  std::vector<std::string> headers;   // "Name: value" lines; "User-Agent: ..." replaces ours
  const std::string* form = nullptr;  // POST this application/x-www-form-urlencoded body
  bool follow_redirects = true;       // false: a redirect is the reply, with its location
};

struct HttpReply {
  bool complete = false;        // a whole response arrived (any status)
  long status = 0;
  std::string content_type;     // lower case, without parameters
  std::string body;             // decoded body, at most the limit
  int64_t retry_after_ms = -1;  // the Retry-After header as a delay; -1 when absent or unreadable
  std::string error;            // why there is no complete response
  std::vector<std::string> cookies;  // "name=value" of each Set-Cookie, redirects' too
  std::string location;         // the Location of a redirect that was not followed
};

// headers: "Name: value" lines sent with the request. cancel (may be null) is polled during
// the transfer; once it reads true the transfer ends with an error.
HttpReply HttpGet(const std::string& url, const std::vector<std::string>& headers,
                  const HttpLimits& limits, const std::atomic<bool>* cancel);
HttpReply HttpSend(const std::string& url, const HttpRequest& request, const HttpLimits& limits,
                   const std::atomic<bool>* cancel);

// For the platforms' clients: a Set-Cookie header's value as "name=value" (its attributes
// dropped) added to cookies, unless it has no "=", is longer than 4096 bytes or cookies already
// holds 64; and a Location header's value, trimmed and cut to 4096 bytes.
void AddSetCookie(const std::string& value, std::vector<std::string>* cookies);
std::string LocationValue(const std::string& value);
std::string TrimmedHeaderValue(std::string value);

// A Retry-After value, delay-seconds ("120") or an HTTP-date, as milliseconds from now_unix
// (seconds); a date in the past gives 0. -1 for a value that is neither.
int64_t ParseRetryAfter(const std::string& value, int64_t now_unix);

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_HTTP_GET_H_
