#include "server/gateway/history_csv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "server/gateway/calendar.h"
#include "server/gateway/quote_text.h"

namespace gateway {

namespace {

constexpr char kHeader[] = "Date,Open,High,Low,Close,Volume,Adj Close\n";
constexpr char kDividendsHeader[] = "Date,Dividends\n";
constexpr char kSplitsHeader[] = "Date,Stock Splits\n";
// Dividends are paid in fractions of a cent at times (0.0125).
constexpr int kMostAmountDecimals = 6;
// The library keeps 19 characters of a cell.
constexpr size_t kCell = 19;

// An amount with two decimals, or as many more as it needs (up to six).
std::string AmountText(double amount) {
  int d = 2;
  while (d < kMostAmountDecimals &&
         std::fabs(amount * std::pow(10.0, d) - std::round(amount * std::pow(10.0, d))) > 1e-6) {
    ++d;
  }
  return FitNumber(amount, d, kCell);
}

// A side of a split ratio: a whole number as such, else with the decimals it needs.
std::string RatioPart(double value) {
  char text[32];
  snprintf(text, sizeof(text), "%.6g", value);
  return text;
}

bool InRange(int32_t date, int32_t first_day, int32_t last_day) {
  return date >= first_day && date <= last_day;
}

// The events of list within the range, newest first, one a day, each as date and text.
template <class Event, class Text>
std::string EventLines(const std::vector<Event>& list, int32_t first_day, int32_t last_day,
                       const char* header, Text text) {
  std::vector<const Event*> events;
  for (const Event& e : list) {
    if (InRange(e.date, first_day, last_day)) events.push_back(&e);
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const Event* a, const Event* b) { return a->date > b->date; });
  std::string csv = header;
  int32_t previous = 0;
  for (const Event* e : events) {
    if (e->date == previous) continue;
    previous = e->date;
    std::string value = text(*e);
    if (!value.empty()) csv += IsoDate(e->date) + "," + value + "\n";
  }
  return csv;
}

}  // namespace

std::string HistoryCsvText(const History& history, int32_t first_day, int32_t last_day,
                           Series series) {
  if (series == Series::kDividends) {
    return EventLines(history.dividends, first_day, last_day, kDividendsHeader,
                      [](const Dividend& d) {
                        return std::isfinite(d.amount) && d.amount >= 0 ? AmountText(d.amount)
                                                                        : std::string();
                      });
  }
  if (series == Series::kSplits) {
    return EventLines(history.splits, first_day, last_day, kSplitsHeader, [](const Split& s) {
      bool ok = std::isfinite(s.numerator) && std::isfinite(s.denominator) && s.numerator > 0 &&
                s.denominator > 0;
      std::string ratio = ok ? RatioPart(s.numerator) + ":" + RatioPart(s.denominator) : "";
      return ratio.size() <= kCell ? ratio : std::string();
    });
  }
  std::vector<const DayBar*> days;
  for (const DayBar& bar : history.days) {
    if (bar.date >= first_day && bar.date <= last_day) days.push_back(&bar);
  }
  std::stable_sort(days.begin(), days.end(),
                   [](const DayBar* a, const DayBar* b) { return a->date > b->date; });
  std::string csv = kHeader;
  int32_t previous = 0;
  int d = history.decimals;
  for (const DayBar* bar : days) {
    if (bar->date == previous) continue;  // one line a day
    previous = bar->date;
    csv += IsoDate(bar->date) + "," + FitNumber(bar->open, d, kCell) + "," +
           FitNumber(bar->high, d, kCell) + "," + FitNumber(bar->low, d, kCell) + "," +
           FitNumber(bar->close, d, kCell) + "," + FitCount(bar->volume, kCell) + "," +
           FitNumber(bar->adj_close, d, kCell) + "\n";
  }
  return csv;
}

}  // namespace gateway
