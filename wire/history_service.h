// The historical-prices service as its clients address it: the settings value that names its
// address, the address without one, and the letter of each series in its query (g=).
#ifndef TNV_WIRE_HISTORY_SERVICE_H_
#define TNV_WIRE_HISTORY_SERVICE_H_

namespace tnv {

constexpr char kHistoryAddressName[] = "URLHISTORY";
constexpr char kDefaultHistoryAddress[] = "http://127.0.0.1:16240";

// g= of /table.csv: daily bars (the library's only one), weekly and monthly bars, dividends
// ("Date,Dividends"), stock splits ("Date,Stock Splits").
constexpr char kDailySeries = 'd';
constexpr char kWeeklySeries = 'w';
constexpr char kMonthlySeries = 'm';
constexpr char kDividendSeries = 'v';
constexpr char kSplitSeries = 's';

}  // namespace tnv

#endif  // TNV_WIRE_HISTORY_SERVICE_H_
