// The parts of the upstream HTTP client that are the same on every platform.
#include "server/gateway/http_get.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace gateway {

namespace {

// Caps any Retry-After delay at one day, so a far-off date or a huge number of seconds waits at
// most 86400 seconds.
constexpr int64_t kMaxRetryAfterSeconds = 24 * 3600;
constexpr size_t kMaxCookies = 64;
constexpr size_t kMaxHeaderValueBytes = 4096;  // a cookie's name=value, a redirect's Location

// Days from 1970-01-01 to the given civil date (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Counts years from March so that a leap day ends its year: 1970-01-01 gives y=1969, era=4,
  // yoe=369, doy=306 and doe=135080, and 4*146097+135080 is 719468, so the result is 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

int MonthNumber(const char* name) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int i = 0; i < 12; ++i) {
    if (strcmp(name, kMonths[i]) == 0) return i + 1;
  }
  return 0;
}

// An HTTP-date in any of its three forms, as seconds since 1970 (GMT); false for another text.
//   Sun, 06 Nov 1994 08:49:37 GMT      Sunday, 06-Nov-94 08:49:37 GMT      Sun Nov  6 08:49:37 1994
bool ParseHttpDate(const std::string& text, int64_t* unix_seconds) {
  // Each buffer is one byte wider than its sscanf width (%15[, %3s), so a long field is cut rather
  // than overrunning.
  char weekday[16] = "", month[4] = "", zone[4] = "";
  int day = 0, year = 0, hour = 0, minute = 0, second = 0, used = 0;
  const char* t = text.c_str();
  // Tries the IMF-fixdate form first, then the RFC 850 form with its two-digit year, then the
  // asctime form. Only the first two carry a zone, and it must be GMT.
  bool parsed =
      (sscanf(t, "%15[A-Za-z], %2d %3s %4d %2d:%2d:%2d %3s%n", weekday, &day, month, &year, &hour,
              &minute, &second, zone, &used) == 8 &&
       strcmp(zone, "GMT") == 0) ||
      (sscanf(t, "%15[A-Za-z], %2d-%3s-%2d %2d:%2d:%2d %3s%n", weekday, &day, month, &year, &hour,
              &minute, &second, zone, &used) == 8 &&
       strcmp(zone, "GMT") == 0) ||
      sscanf(t, "%15[A-Za-z] %3s %2d %2d:%2d:%2d %4d%n", weekday, month, &day, &hour, &minute,
             &second, &year, &used) == 7;
  // %n records how far sscanf read, so any trailing text makes the value unreadable instead of
  // being ignored.
  if (!parsed || static_cast<size_t>(used) != text.size()) return false;
  // Only the RFC 850 form contains '-', and its two-digit year maps 70-99 to 19xx and 00-69 to
  // 20xx, so 25 becomes 2025.
  if (text.find('-') != std::string::npos && year < 100) year += year < 70 ? 2000 : 1900;
  int m = MonthNumber(month);
  // A second of 60 is let through for a leap second, and any year before 1970 is refused.
  if (m == 0 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 || year < 1970) {
    return false;
  }
  *unix_seconds = DaysFromCivil(year, m, day) * 86400 + hour * 3600 + minute * 60 + second;
  return true;
}

}  // namespace

int64_t ParseRetryAfter(const std::string& value, int64_t now_unix) {
  if (value.empty()) return -1;
  bool digits = true;
  // Only ASCII digits count, so a signed value such as "-5" falls through to the date parser and
  // comes out as -1.
  for (char c : value) digits = digits && c >= '0' && c <= '9';
  if (digits) {
    // Ten or more digits is already past the cap, and skipping stoll here keeps it from throwing
    // on a number too long for int64_t.
    if (value.size() > 9) return kMaxRetryAfterSeconds * 1000;
    int64_t seconds = std::stoll(value);
    return (seconds < kMaxRetryAfterSeconds ? seconds : kMaxRetryAfterSeconds) * 1000;
  }
  int64_t when = 0;
  if (!ParseHttpDate(value, &when)) return -1;
  int64_t delay = when - now_unix;
  // A date already past means the request may be retried at once, so it gives 0 rather than -1.
  if (delay < 0) return 0;
  return (delay < kMaxRetryAfterSeconds ? delay : kMaxRetryAfterSeconds) * 1000;
}

std::string TrimmedHeaderValue(std::string value) {
  while (!value.empty() && isspace(static_cast<unsigned char>(value.front()))) value.erase(0, 1);
  while (!value.empty() && isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
  return value;
}

void AddSetCookie(const std::string& value, std::vector<std::string>* cookies) {
  std::string cookie = TrimmedHeaderValue(value);
  // Keeps only the text before the first ';' and trims it again, so " id=7 ; Path=/" gives "id=7".
  cookie = TrimmedHeaderValue(cookie.substr(0, cookie.find(';')));
  // The 4096-byte bound is checked after the attributes are dropped. Once 64 cookies are held,
  // later ones are dropped silently, and repeats of one name are each counted.
  if (cookie.find('=') != std::string::npos && cookie.size() <= kMaxHeaderValueBytes &&
      cookies->size() < kMaxCookies) {
    cookies->push_back(cookie);
  }
}

std::string LocationValue(const std::string& value) {
  // Trims before cutting, so the 4096 bytes are counted from the first non-space character.
  return TrimmedHeaderValue(value).substr(0, kMaxHeaderValueBytes);
}

HttpReply HttpGet(const std::string& url, const std::vector<std::string>& headers,
                  const HttpLimits& limits, const std::atomic<bool>* cancel) {
  // A plain GET is a default HttpRequest with the given headers: no form, and redirects followed.
  HttpRequest request;
  request.headers = headers;
  return HttpSend(url, request, limits, cancel);
}

}  // namespace gateway
