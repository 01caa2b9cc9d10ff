#include "server/data/history_request.h"

#include <cstdio>
#include <cstdlib>

#include "server/http/query_string.h"
#include "server/data/quote_reply.h"

namespace serve {

namespace {

constexpr char kHeader[] = "Date,Open,High,Low,Close,Volume,Adj Close\n";

// A field of exactly digits characters, all digits, with a value from low to high.
bool NumberField(const QueryString& q, const char* name, size_t digits, int low, int high,
                 int* value, std::string* error) {
  std::string text;
  if (!q.Require(name, &text, error)) return false;
  bool ok = text.size() == digits;
  for (char c : text) ok = ok && c >= '0' && c <= '9';
  if (ok) {
    *value = std::atoi(text.c_str());
    ok = *value >= low && *value <= high;
  }
  if (!ok) {
    *error = std::string(name) + "=" + text + " is not " + std::to_string(digits) +
             " digits from " + std::to_string(low) + " to " + std::to_string(high);
  }
  return ok;
}

bool DateFields(const QueryString& q, const char* month, const char* day, const char* year,
                int32_t* date, std::string* error) {
  int m = 0, d = 0, y = 0;
  if (!NumberField(q, month, 2, 1, 12, &m, error) || !NumberField(q, day, 2, 1, 31, &d, error) ||
      !NumberField(q, year, 4, 1900, 9999, &y, error)) {
    return false;
  }
  *date = y * 10000 + m * 100 + d;
  return true;
}

}  // namespace

bool ParseHistoryQuery(const std::string& query, HistoryRequest* request, std::string* error) {
  QueryString q;
  if (!q.Parse(query, error)) return false;
  const std::string* g = q.Find("g");
  if (g != nullptr && *g != "d") {
    *error = "only daily prices (g=d) are served";
    return false;
  }
  if (!DateFields(q, "a", "b", "c", &request->from, error) ||
      !DateFields(q, "d", "e", "f", &request->to, error) ||
      !q.Require("s", &request->symbol, error)) {
    return false;
  }
  if (request->from > request->to) {
    *error = "the first day (a, b, c) lies after the last day (d, e, f)";
    return false;
  }
  return true;
}

std::string HistoryCsv(const Security& security, int32_t from, int32_t to) {
  std::string csv = kHeader;
  char line[160];
  for (size_t i = security.history.size(); i-- > 0;) {
    const DayRow& day = security.history[i];
    if (day.date < from || day.date > to) continue;
    snprintf(line, sizeof(line), "%s,%.2f,%.2f,%.2f,%.2f,%lld,%.2f\n", IsoDate(day.date).c_str(),
             day.open, day.high, day.low, day.close, static_cast<long long>(day.volume),
             day.adj_close);
    csv += line;
  }
  return csv;
}

}  // namespace serve
