// The session that Yahoo's quote and summary services want: a cookie, got from a first page
// of the site (after the consent form that visitors from the EU are sent to), and the crumb
// that /v1/test/getcrumb gives for it. Both are kept until a service refuses them.
#ifndef TNV_SERVER_GATEWAY_SOURCES_YAHOO_SESSION_H_
#define TNV_SERVER_GATEWAY_SOURCES_YAHOO_SESSION_H_

#include <map>
#include <string>
#include <vector>

#include "server/gateway/upstream.h"

namespace gateway {

// A browser's User-Agent: the site answers programs that do not look like one with errors.
extern const char kBrowserAgent[];

// The address that hands out the cookie for a base address of the service: Yahoo's own
// (https://fc.yahoo.com/) for the built-in address, BASE/fc for any other (a mirror, a proxy,
// the tests' stand-in).
std::string CookiePage(const std::string& base_url);

// The hidden fields and the address of the first POST form of an HTML page whose address holds
// no control character; false without one.
bool ConsentForm(const std::string& html, std::string* action,
                 std::vector<std::pair<std::string, std::string>>* fields);

// url resolved against the page at base ("https://a.b/c/d", "/x" -> "https://a.b/x").
std::string ResolvedUrl(const std::string& base, const std::string& url);

class YahooSession {
 public:
  // Gets a cookie (answering a consent form on the way) and a crumb for it; false, with the
  // reason, when either cannot be had. Replaces the session held.
  bool Open(Upstream& upstream, std::string* error);
  void Close();
  bool open() const { return !crumb_.empty(); }
  const std::string& crumb() const { return crumb_; }
  // The request headers that carry the session.
  std::vector<std::string> Headers() const;

 private:
  // GET (or POST form to) url, following redirects one by one with the cookies gathered so
  // far; the last reply and its address.
  HttpReply Visit(Upstream& upstream, std::string url, const std::string* form, std::string* at);
  void Keep(const std::vector<std::string>& cookies);
  std::string CookieHeader() const;

  std::map<std::string, std::string> cookies_;  // by name
  std::string crumb_;
};

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_SOURCES_YAHOO_SESSION_H_
