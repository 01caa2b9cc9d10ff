/*
 * Turns the query of a historical-prices request into a HistoryRequest and renders the matching
 * CSV text. ParseHistoryQuery checks the fields in a fixed order: g, then the first date, the last
 * date, the symbol, and last that the dates are in order. So when several fields are wrong, the
 * first failing one supplies the error. HistoryCsv reads a security's daily rows, which are oldest
 * first. Daily output walks them backwards, while weekly and monthly bars are first gathered
 * oldest first by PeriodOf and then written in reverse, so the newest comes first.
 */
#include "server/data/history_request.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "server/http/query_string.h"
#include "server/data/quote_reply.h"
#include "wire/history_service.h"

namespace serve {

namespace {

constexpr char kHeader[] = "Date,Open,High,Low,Close,Volume,Adj Close\n";
constexpr char kDividendsHeader[] = "Date,Dividends\n";
constexpr char kSplitsHeader[] = "Date,Stock Splits\n";

// Maps each one-letter g value to its series. SeriesField needs an exact one-character match, so
// "dd" or an empty g matches no row and is rejected.
constexpr struct {
  char letter;
  HistorySeries series;
} kSeriesLetters[] = {
    {tnv::kDailySeries, HistorySeries::kDaily},
    {tnv::kWeeklySeries, HistorySeries::kWeekly},
    {tnv::kMonthlySeries, HistorySeries::kMonthly},
    {tnv::kDividendSeries, HistorySeries::kDividends},
    {tnv::kSplitSeries, HistorySeries::kSplits},
};

bool SeriesField(const QueryString& q, HistorySeries* series, std::string* error) {
  const std::string* g = q.Find("g");
  // Without g, *series is left as it was, so the caller's default (kDaily in HistoryRequest)
  // stands.
  if (g == nullptr) return true;
  for (const auto& s : kSeriesLetters) {
    if (g->size() == 1 && (*g)[0] == s.letter) {
      *series = s.series;
      return true;
    }
  }
  *error = "g=" + *g + " is none of d (daily), w (weekly), m (monthly), v (dividends), s (splits)";
  return false;
}

// Days since 1970-01-01 of the date YYYYMMDD (the civil calendar).
int64_t DayNumber(int32_t date) {
  int64_t y = date / 10000, m = date / 100 % 100, d = date % 100;
  // Counting the year from March puts February 29 at the end of a year, so the leap day needs no
  // special case.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Traced for 19700101: y=1970, m=1, d=1. January belongs to the year before, so y=1969, era=4,
  // yoe=369, doy=306 and doe=135080. Then 4*146097+135080-719468 gives 0.
  return era * 146097 + doe - 719468;
}

// The period a day falls in: its week (from Monday) or its month.
int64_t PeriodOf(int32_t date, HistorySeries series) {
  // Monthly periods are the date's YYYYMM, e.g. 20261204 gives 202612.
  if (series == HistorySeries::kMonthly) return date / 100;
  // Adding 3 makes the quotient step up on Mondays. Day 0 (a Thursday) gives 3/7=0, and day 4
  // (Monday 1970-01-05) gives 7/7=1.
  return (DayNumber(date) + 3) / 7;  // 1970-01-01 was a Thursday
}

void AppendLine(const DayRow& day, std::string* csv) {
  // snprintf cuts a line that would exceed 160 bytes instead of writing past the buffer.
  char line[160];
  snprintf(line, sizeof(line), "%s,%.2f,%.2f,%.2f,%.2f,%lld,%.2f\n", IsoDate(day.date).c_str(),
           day.open, day.high, day.low, day.close, static_cast<long long>(day.volume),
           day.adj_close);
  *csv += line;
}

// A field of exactly digits characters, all digits, with a value from low to high.
bool NumberField(const QueryString& q, const char* name, size_t digits, int low, int high,
                 int* value, std::string* error) {
  std::string text;
  if (!q.Require(name, &text, error)) return false;
  // The length check comes first, so "1" fails for a two-digit field even though 1 is in range.
  // Only digits pass, so atoi sees at most four digits and cannot overflow.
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
  if (!SeriesField(q, &request->series, error)) return false;
  if (!DateFields(q, "a", "b", "c", &request->from, error) ||
      !DateFields(q, "d", "e", "f", &request->to, error) ||
      !q.Require("s", &request->symbol, error)) {
    return false;
  }
  // Equal days pass, which gives a one-day range.
  if (request->from > request->to) {
    *error = "the first day (a, b, c) lies after the last day (d, e, f)";
    return false;
  }
  return true;
}

std::string HistoryCsv(const Security& security, int32_t from, int32_t to, HistorySeries series) {
  // No dividend or split rows exist to list, so these series are the header line alone.
  if (series == HistorySeries::kDividends) return kDividendsHeader;
  if (series == HistorySeries::kSplits) return kSplitsHeader;
  std::string csv = kHeader;
  if (series == HistorySeries::kDaily) {
    // Counting i down from size keeps the index unsigned and visits rows newest first; i-- > 0
    // stops after index 0.
    for (size_t i = security.history.size(); i-- > 0;) {
      const DayRow& day = security.history[i];
      if (day.date >= from && day.date <= to) AppendLine(day, &csv);
    }
    return csv;
  }
  // The rows are oldest first: each period's bar gathers its days within the range.
  std::vector<DayRow> bars;
  int64_t period = 0;
  for (const DayRow& day : security.history) {
    if (day.date < from || day.date > to) continue;
    int64_t p = PeriodOf(day.date, series);
    // A new period, or the first row in range, starts a bar as a copy of that day, so the bar
    // keeps that day's date and open. The initial period of 0 is never compared, because bars is
    // empty then.
    if (bars.empty() || p != period) {
      bars.push_back(day);
      period = p;
      continue;
    }
    // Later days of the same period widen high and low and add their volume. The close and
    // adjusted close are taken from the latest day.
    DayRow& bar = bars.back();
    bar.high = std::max(bar.high, day.high);
    bar.low = std::min(bar.low, day.low);
    bar.close = day.close;
    bar.volume += day.volume;
    bar.adj_close = day.adj_close;
  }
  // Bars were built oldest first; writing them backwards puts the newest first, as in daily
  // output.
  for (size_t i = bars.size(); i-- > 0;) AppendLine(bars[i], &csv);
  return csv;
}

}  // namespace serve
