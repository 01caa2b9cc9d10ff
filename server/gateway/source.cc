#include "server/gateway/source.h"

#include <strings.h>

#include <cctype>


namespace gateway {

namespace {

// Pacing defaults: the free Twelve Data plan allows 8 requests a minute and 800 a day (a
// batch costs one per symbol); Yahoo's chart service is unofficial and answers 429 when
// pressed, so it is asked at most twice a second; the ECB publishes once a day; Finnhub's
// free plan allows 60 requests a minute, one symbol each.
constexpr SourceInfo kSources[] = {
    {"yahoo", "https://query1.finance.yahoo.com", 120, 0, 4, nullptr, nullptr},
    {"twelvedata", "https://api.twelvedata.com", 8, 800, 1, "TWELVEDATA_API_KEY",
     "Authorization: apikey "},
    {"ecb", "https://www.ecb.europa.eu", 10, 0, 1, nullptr, nullptr},
    {"finnhub", "https://finnhub.io", 60, 0, 1, "FINNHUB_API_KEY", "X-Finnhub-Token: "},
};

constexpr bool EveryKeyHasItsHeader() {
  for (const SourceInfo& info : kSources) {
    if ((info.key_variable == nullptr) != (info.key_header == nullptr)) return false;
  }
  return true;
}
static_assert(EveryKeyHasItsHeader(), "a keyed source names the header of its key");

// Whether body begins, after blanks, with an HTML document.
bool LooksLikeHtml(const std::string& body) {
  size_t i = 0;
  while (i < body.size() && isspace(static_cast<unsigned char>(body[i]))) ++i;
  return strncasecmp(body.c_str() + i, "<!doctype html", 14) == 0 ||
         strncasecmp(body.c_str() + i, "<html", 5) == 0;
}

}  // namespace

const SourceInfo* FindSourceInfo(const std::string& name) {
  for (const SourceInfo& info : kSources) {
    if (name == info.name) return &info;
  }
  return nullptr;
}

std::vector<std::string> SourceNames() {
  std::vector<std::string> names;
  for (const SourceInfo& info : kSources) names.push_back(info.name);
  return names;
}

Outcome ClassifyReply(const HttpReply& reply, std::string* error) {
  if (!reply.complete) {
    *error = reply.error;
    return Outcome::kFailed;
  }
  if (reply.status == 429) {
    *error = "HTTP 429 Too Many Requests";
    return Outcome::kLimited;
  }
  if (reply.content_type == "text/html" || LooksLikeHtml(reply.body)) {
    *error = "an HTML page (HTTP " + std::to_string(reply.status) + ") where data was expected";
    return Outcome::kLimited;
  }
  if (reply.status >= 500 || reply.status < 200) {
    *error = "HTTP " + std::to_string(reply.status);
    return Outcome::kFailed;
  }
  return Outcome::kOk;
}

}  // namespace gateway
