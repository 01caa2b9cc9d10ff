// The local quote server protocol (127.0.0.1:16239): "/req?GetVersion()" answers "OK", CR LF
// and the version; "/req?getLastQuote(*)" answers "OK", CR LF and one CSV line per security,
// ended by CR LF, with the columns a to s:
//   a symbol, b trade date, c trade time, d last, e bid, f ask, g change, h tick ("U" up,
//   "D" down, "F" flat against the previous close), i volume, j day high, k day low,
//   l bid size, m ask size, n percent change, o previous close, p typical price
//   ((high + low + last) / 3), q open, r 52-week low, s 52-week high.
#ifndef TNV_SERVER_DATA_LOCAL_PROTOCOL_H_
#define TNV_SERVER_DATA_LOCAL_PROTOCOL_H_

#include <string>

#include "server/data/market_data.h"

namespace serve {

constexpr int kLocalPort = 16239;
constexpr char kLocalVersion[] = "tnv-3.0.0";  // at most 10 characters reach the library

std::string LocalVersionReply();
std::string LocalQuoteLine(const Security& security);
std::string LocalQuoteReply(const MarketData& data);

}  // namespace serve

#endif  // TNV_SERVER_DATA_LOCAL_PROTOCOL_H_
