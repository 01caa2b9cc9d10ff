// HttpSend through libcurl: proxies from the environment, the system's CA bundle, connections
// kept per thread.
#include "server/gateway/http_get.h"

#include <curl/curl.h>
#include <strings.h>

#include <cctype>
#include <cstring>
#include <ctime>
#include <mutex>

namespace gateway {

namespace {

constexpr char kAgent[] = "Mozilla/5.0 (X11; Linux x86_64) Tarnavo3/3.0.0 tnv-serve";
constexpr char kProtocols[] = "http,https";

// Per-call state that the three callbacks reach through their user pointer. It lives on HttpSend's
// stack, so it is valid only during curl_easy_perform.
struct Transfer {
  HttpReply* reply;
  size_t max_body;
  const std::atomic<bool>* cancel;
  bool too_large = false;
  std::string retry_after;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  Transfer* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  // The check comes before appending, so the body never exceeds max_body. The flag lets HttpSend
  // tell the limit apart from other write errors.
  if (t->reply->body.size() + n > t->max_body) {
    t->too_large = true;
    return 0;  // ends the transfer with CURLE_WRITE_ERROR
  }
  t->reply->body.append(data, n);
  return n;
}

// Headers of every response on the way (redirects too); a new status line starts afresh, so
// only the final response's Retry-After counts.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  Transfer* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  std::string line(data, n);
  // A status line starts a new response after a redirect, so an earlier Retry-After is forgotten.
  // Cookies accumulate, and a later Location overwrites an earlier one.
  if (line.compare(0, 5, "HTTP/") == 0) {
    t->retry_after.clear();
  } else if (line.size() > 12 && strncasecmp(line.c_str(), "retry-after:", 12) == 0) {
    t->retry_after = TrimmedHeaderValue(line.substr(12));
  } else if (line.size() > 11 && strncasecmp(line.c_str(), "set-cookie:", 11) == 0) {
    AddSetCookie(line.substr(11), &t->reply->cookies);
  } else if (line.size() > 9 && strncasecmp(line.c_str(), "location:", 9) == 0) {
    t->reply->location = LocationValue(line.substr(9));
  }
  return n;
}

// A nonzero return makes curl abort with CURLE_ABORTED_BY_CALLBACK, which HttpSend reports as
// cancelled. curl calls this periodically even while no data flows, so a stalled transfer still
// sees the flag.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  Transfer* t = static_cast<Transfer*>(user);
  return t->cancel != nullptr && t->cancel->load() ? 1 : 0;
}

// curl_global_init is not thread-safe and must run before any handle is made; call_once runs it
// exactly once across all threads.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Each thread keeps one handle, and with it its open connections to the services, so that
// the next request to a service reuses one instead of connecting (and shaking hands) anew.
class ThreadHandle {
 public:
  ~ThreadHandle() {
    if (easy_ != nullptr) curl_easy_cleanup(easy_);
  }
  // The thread's handle with every option back at its default; null when none can be made.
  CURL* Fresh() {
    if (easy_ == nullptr) {
      easy_ = curl_easy_init();
    } else {
      // Reset clears every option but keeps the handle's open connections, so settings such as a
      // previous form never carry into the next call.
      curl_easy_reset(easy_);
    }
    return easy_;
  }

 private:
  CURL* easy_ = nullptr;
};

// A curl easy handle must not be used by two threads at once, so each thread owns its own. The
// destructor frees it when the thread exits.
thread_local ThreadHandle t_handle;

}  // namespace

HttpReply HttpSend(const std::string& url, const HttpRequest& request, const HttpLimits& limits,
                   const std::atomic<bool>* cancel) {
  const std::vector<std::string>& headers = request.headers;
  GlobalInit();
  HttpReply reply;
  CURL* easy = t_handle.Fresh();
  if (easy == nullptr) {
    reply.error = "cannot start a transfer";
    return reply;
  }
  Transfer transfer{&reply, limits.max_body_bytes, cancel, false, std::string()};
  curl_slist* header_list = nullptr;
  for (const std::string& h : headers) header_list = curl_slist_append(header_list, h.c_str());
  char message[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_USERAGENT, kAgent);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, header_list);
  // Limits both the first URL and every redirect target to http and https, so a Location with
  // another scheme fails the transfer.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kProtocols);
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
  if (request.form != nullptr) {
    // Giving the size means the body need not end in a NUL. curl does not copy POSTFIELDS, so
    // request.form must stay alive through the perform.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.form->size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.form->c_str());
  }
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, limits.max_redirects);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect_timeout_ms));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total_timeout_ms));
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");  // gzip and deflate, counted decoded
  // Keeps curl from using signals for its timeouts, which is needed when transfers run on several
  // threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, message);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  // Progress callbacks are off by default; turning them on is what lets OnProgress see the cancel
  // flag.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);

  CURLcode code = curl_easy_perform(easy);
  // Read even after a failure: the status stays 0 when no response arrived. After followed
  // redirects it is the last response's code.
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply.status);
  char* type = nullptr;
  // The returned string belongs to the handle, so it is copied before the next reset. For example,
  // "Text/HTML; charset=UTF-8" becomes "text/html".
  if (curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr) {
    std::string t(type);
    size_t semicolon = t.find(';');
    if (semicolon != std::string::npos) t.resize(semicolon);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    for (char& c : t) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    reply.content_type = t;
  }
  if (code == CURLE_OK) {
    reply.complete = true;
    reply.retry_after_ms = ParseRetryAfter(transfer.retry_after, static_cast<int64_t>(time(nullptr)));
  } else if (transfer.too_large) {
    reply.error = "reply larger than " + std::to_string(limits.max_body_bytes) + " bytes";
  } else if (code == CURLE_ABORTED_BY_CALLBACK) {
    reply.error = "transfer cancelled";
  } else if (code == CURLE_TOO_MANY_REDIRECTS) {
    reply.error = "more than " + std::to_string(limits.max_redirects) + " redirects";
  } else {
    reply.error = message[0] != '\0' ? message : curl_easy_strerror(code);
  }
  // A failed transfer hands back no partial body.
  if (!reply.complete) reply.body.clear();
  // Location is kept only for a completed 3xx reply whose redirects were not followed. Otherwise a
  // Location seen on a followed redirect would leak into the reply.
  if (!reply.complete || request.follow_redirects || reply.status < 300 || reply.status >= 400) {
    reply.location.clear();
  }
  // The handle keeps pointers to this call's buffers and list until its next reset.
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
  // Freed only after the handle stopped pointing at the list, because the handle outlives this
  // call.
  curl_slist_free_all(header_list);
  return reply;
}

}  // namespace gateway
