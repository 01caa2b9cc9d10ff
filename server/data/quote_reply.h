// The reply of the quote service: one CSV line per requested symbol, ended by CR LF, with one
// column per tag of the request. Texts (symbol, name, dates, times, ranges) are quoted, as the
// legacy service quoted them; an unknown symbol gets "N/A" in every column but its own.
#ifndef TNV_SERVER_DATA_QUOTE_REPLY_H_
#define TNV_SERVER_DATA_QUOTE_REPLY_H_

#include <string>

#include "server/data/market_data.h"
#include "server/data/quote_request.h"
#include "wire/quote_dates.h"

namespace serve {

// The value of one tag for a security (null: an unknown symbol), at most TagWidth(tag) - 1
// characters, and whether the column is quoted.
std::string TagValue(const Security* security, const std::string& requested_symbol,
                     const std::string& tag, bool* quoted);

// One reply line, with its CR LF.
std::string QuoteLine(const Security* security, const std::string& requested_symbol,
                      const std::vector<std::string>& tags);

// The whole reply to a request.
std::string QuoteReply(const MarketData& data, const QuoteRequest& request);

// Text forms shared with the other pages of the server.
using tnv::IsoDate;
using tnv::ShortDate;
using tnv::TradeTime;
using tnv::UsDate;
std::string Price(double value);           // 25.10
std::string Signed(double value);          // +0.23
std::string Abbreviated(double value);     // 2.31T, 145.2B, 12.3M

}  // namespace serve

#endif  // TNV_SERVER_DATA_QUOTE_REPLY_H_
