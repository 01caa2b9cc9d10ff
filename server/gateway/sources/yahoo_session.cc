#include "server/gateway/sources/yahoo_session.h"

#include <strings.h>

#include <cctype>
#include <cstring>

#include "server/gateway/source.h"
#include "server/text/percent_encoded.h"

namespace gateway {

const char kBrowserAgent[] =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/124.0.0.0 Safari/537.36";

namespace {

constexpr char kBuiltInBase[] = "https://query1.finance.yahoo.com";
constexpr char kYahooCookiePage[] = "https://fc.yahoo.com/";
constexpr size_t kPageLimit = 1u << 20;
constexpr size_t kCrumbLimit = 4096;
constexpr size_t kMaxCrumb = 64;
constexpr int kMaxHops = 8;
constexpr size_t kMaxCookies = 32;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

// The value of attribute name in the tag text (between "<" and ">"); empty when absent.
std::string Attribute(const std::string& tag, const std::string& name) {
  std::string lower = Lower(tag);
  for (size_t at = lower.find(name + "="); at != std::string::npos;
       at = lower.find(name + "=", at + 1)) {
    if (at > 0 && !isspace(static_cast<unsigned char>(lower[at - 1]))) continue;
    size_t v = at + name.size() + 1;
    if (v >= tag.size()) return "";
    char quote = tag[v];
    if (quote == '"' || quote == '\'') {
      size_t end = tag.find(quote, v + 1);
      return end == std::string::npos ? "" : tag.substr(v + 1, end - v - 1);
    }
    size_t end = v;
    while (end < tag.size() && !isspace(static_cast<unsigned char>(tag[end])) && tag[end] != '>') ++end;
    return tag.substr(v, end - v);
  }
  return "";
}

// &amp; and the like in an attribute's value.
std::string Unescaped(std::string text) {
  const std::pair<const char*, const char*> kEntities[] = {
      {"&amp;", "&"}, {"&quot;", "\""}, {"&#x27;", "'"}, {"&#39;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}};
  for (const auto& e : kEntities) {
    for (size_t at = text.find(e.first); at != std::string::npos; at = text.find(e.first, at + 1)) {
      text.replace(at, strlen(e.first), e.second);
    }
  }
  return text;
}

bool PlausibleCrumb(const std::string& crumb) {
  if (crumb.empty() || crumb.size() > kMaxCrumb) return false;
  for (unsigned char c : crumb) {
    if (c <= ' ' || c >= 0x7F || c == '<' || c == '{' || c == '"') return false;
  }
  return true;
}

}  // namespace

std::string CookiePage(const std::string& base_url) {
  std::string base = base_url;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base == kBuiltInBase ? kYahooCookiePage : base + "/fc";
}

std::string ResolvedUrl(const std::string& base, const std::string& url) {
  if (url.find("://") != std::string::npos) return url;
  size_t scheme = base.find("://");
  size_t host_end = scheme == std::string::npos ? std::string::npos : base.find('/', scheme + 3);
  std::string origin = host_end == std::string::npos ? base : base.substr(0, host_end);
  if (!url.empty() && url[0] == '/') return origin + url;
  std::string path = base.substr(0, base.find('?'));
  size_t slash = path.rfind('/');
  return (slash == std::string::npos || slash < origin.size() ? origin + "/" : path.substr(0, slash + 1)) + url;
}

bool ConsentForm(const std::string& html, std::string* action,
                 std::vector<std::pair<std::string, std::string>>* fields) {
  std::string lower = Lower(html);
  for (size_t form = lower.find("<form"); form != std::string::npos; form = lower.find("<form", form + 1)) {
    size_t tag_end = html.find('>', form);
    if (tag_end == std::string::npos) return false;
    std::string tag = html.substr(form, tag_end - form);
    if (Lower(Attribute(tag, "method")) != "post") continue;
    size_t end = lower.find("</form", tag_end);
    if (end == std::string::npos) end = html.size();
    *action = Unescaped(Attribute(tag, "action"));
    // An address with a control character (a NUL, a line end) is none that can be sent.
    bool sendable = true;
    for (unsigned char c : *action) sendable = sendable && c >= ' ' && c != 0x7F;
    if (!sendable) continue;
    fields->clear();
    for (size_t in = lower.find("<input", tag_end); in != std::string::npos && in < end;
         in = lower.find("<input", in + 1)) {
      size_t in_end = html.find('>', in);
      if (in_end == std::string::npos) break;
      std::string input = html.substr(in, in_end - in);
      std::string name = Unescaped(Attribute(input, "name"));
      if (Lower(Attribute(input, "type")) == "hidden" && !name.empty()) {
        fields->emplace_back(name, Unescaped(Attribute(input, "value")));
      }
    }
    return true;
  }
  return false;
}

void YahooSession::Close() {
  cookies_.clear();
  crumb_.clear();
}

void YahooSession::Keep(const std::vector<std::string>& cookies) {
  for (const std::string& c : cookies) {
    size_t eq = c.find('=');
    if (eq == 0 || eq == std::string::npos) continue;
    if (cookies_.size() >= kMaxCookies && cookies_.count(c.substr(0, eq)) == 0) continue;
    cookies_[c.substr(0, eq)] = c.substr(eq + 1);
  }
}

std::string YahooSession::CookieHeader() const {
  std::string header;
  for (const auto& c : cookies_) header += (header.empty() ? "" : "; ") + c.first + "=" + c.second;
  return header;
}

std::vector<std::string> YahooSession::Headers() const {
  std::vector<std::string> headers = {std::string("User-Agent: ") + kBrowserAgent,
                                      "Accept: application/json,text/html;q=0.9,*/*;q=0.8",
                                      "Accept-Language: en-US,en;q=0.9"};
  if (!cookies_.empty()) headers.push_back("Cookie: " + CookieHeader());
  return headers;
}

HttpReply YahooSession::Visit(Upstream& upstream, std::string url, const std::string* form,
                              std::string* at) {
  HttpReply reply;
  for (int hop = 0; hop < kMaxHops; ++hop) {
    HttpRequest request;
    request.headers = Headers();
    if (form != nullptr) request.headers.push_back("Content-Type: application/x-www-form-urlencoded");
    request.form = form;
    request.follow_redirects = false;
    reply = upstream.Send(url, request, kPageLimit);
    Keep(reply.cookies);
    *at = url;
    if (!reply.complete || reply.location.empty()) return reply;
    url = ResolvedUrl(url, reply.location);
    form = nullptr;  // a redirect after a POST is followed with a GET
  }
  reply.complete = false;
  reply.error = "more than " + std::to_string(kMaxHops) + " redirects";
  return reply;
}

bool YahooSession::Open(Upstream& upstream, std::string* error) {
  Close();
  std::string at;
  HttpReply page = Visit(upstream, CookiePage(upstream.base_url()), nullptr, &at);
  if (!page.complete) {
    *error = "cookie page: " + page.error;
    return false;
  }
  // Visitors from the EU land on the consent form first; it is answered as a visitor who
  // agrees, with the form's own hidden fields (its token and session among them).
  std::string action;
  std::vector<std::pair<std::string, std::string>> fields;
  if (ConsentForm(page.body, &action, &fields)) {
    std::string form = "agree=agree";
    for (const auto& f : fields) {
      form += "&" + textform::PercentEncoded(f.first) + "=" + textform::PercentEncoded(f.second);
    }
    std::string target = ResolvedUrl(at, action.empty() ? at : action);
    HttpReply answered = Visit(upstream, target, &form, &at);
    if (!answered.complete) {
      *error = "consent form: " + answered.error;
      return false;
    }
  }
  if (cookies_.empty()) {
    *error = "no cookie from " + CookiePage(upstream.base_url());
    return false;
  }
  HttpRequest request;
  request.headers = Headers();
  HttpReply crumb = upstream.Send("/v1/test/getcrumb", request, kCrumbLimit);
  std::string why;
  Outcome outcome = ClassifyReply(crumb, &why);
  std::string text = crumb.body;
  while (!text.empty() && isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  if (outcome != Outcome::kOk || crumb.status != 200 || !PlausibleCrumb(text)) {
    *error = "no crumb (" + (outcome != Outcome::kOk ? why : "HTTP " + std::to_string(crumb.status)) + ")";
    Close();
    return false;
  }
  crumb_ = text;
  return true;
}

}  // namespace gateway
