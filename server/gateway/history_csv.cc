#include "server/gateway/history_csv.h"

#include <algorithm>

#include "server/gateway/calendar.h"
#include "server/gateway/quote_text.h"

namespace gateway {

namespace {

constexpr char kHeader[] = "Date,Open,High,Low,Close,Volume,Adj Close\n";
// The library keeps 19 characters of a cell.
constexpr size_t kCell = 19;

}  // namespace

std::string HistoryCsvText(const History& history, int32_t first_day, int32_t last_day) {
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
