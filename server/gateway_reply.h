// tnv serve as a gateway (--source with services): the replies of its quote and history
// services when their symbols come from the public services, the data folder, or both, in the
// order of --source, and its /status. A symbol goes to the data folder when it comes first in
// the list and holds the symbol; otherwise to the services, and to the data folder after them
// when it comes later in the list and the services have nothing for the symbol.
#ifndef TNV_SERVER_GATEWAY_REPLY_H_
#define TNV_SERVER_GATEWAY_REPLY_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "server/gateway/gateway.h"
#include "server/gateway_options.h"
#include "server/data/history_request.h"
#include "server/data/line_cache.h"
#include "server/data/market_data.h"
#include "server/data/quote_request.h"

namespace serve {

// The reply line for a symbol that a service answered (a null quote: "N/A" columns).
std::string GatewayQuoteLine(const gateway::Quote* quote, const std::string& requested_symbol,
                             const std::vector<std::string>& tags);

// The whole reply to a quote request. file_lines: the data folder's line for each requested
// symbol that it holds. The lines of the services' quotes come from lines when it holds them
// for the quote's revision, and are kept there.
std::string GatewayQuoteReply(const QuoteRequest& request, gateway::Gateway& gateway,
                              FilePlace file, const std::map<std::string, std::string>& file_lines,
                              LineCache* lines);

struct HistoryReplyText {
  int status = 200;
  std::string body;  // the CSV text, or a one-line reason
};

// The reply to a history request; file_csv is the data folder's CSV for the symbol, or empty
// when the folder does not hold it.
HistoryReplyText GatewayHistoryReply(const HistoryRequest& request, gateway::Gateway& gateway,
                                     FilePlace file, const std::string& file_csv);

// Why the quote service gives symbol no value ("not in the data folder", the gateway's
// reason); empty when it has one. in_file: the data folder holds the symbol.
std::string SymbolReason(const std::string& symbol, gateway::Gateway* gateway, FilePlace file,
                         bool in_file);

// /reason?s=SYMBOL: a small page whose paragraph id="tnv-reason" holds the reason, or "has a
// value", as one line, where the library's page function (1020) finds it.
std::string ReasonPage(const std::string& symbol, const std::string& reason);

// What /symbol-status tells of one symbol.
struct SymbolState {
  std::string source;                  // "file" or a service's name; empty without a value
  std::optional<int64_t> age_seconds;  // since its value was fetched; none without a value
  bool stale = true;                   // older than the quote TTL, or no value
  std::string error;                   // the last fetch's error, or why there is no value
};

// The state of symbol. status: the gateway's state (null without services); in_file: the
// data folder holds the symbol; reason: SymbolReason of the symbol. A quote from the data
// folder is served as the folder has it: age 0, never stale.
SymbolState StateOf(const std::string& symbol, const gateway::GatewayStatus* status,
                    FilePlace file, bool in_file, const std::string& reason);

// /symbol-status?s=SYMBOL: one paragraph per item, each on a line of its own, where the
// library's page function finds it: id="tnv-source", "tnv-age" (whole seconds, empty without
// a value), "tnv-stale" (1 or 0) and "tnv-error" (empty when the last fetch went well).
std::string SymbolStatusPage(const std::string& symbol, const SymbolState& state);

// /status: the gateway's state (null without services), with the data folder's symbols.
std::string StatusReply(gateway::Gateway* gateway, const MarketData* data);

// The part of the manager page that shows the services and the symbols they answered.
std::string GatewayManagerSection(const gateway::GatewayStatus& status);

}  // namespace serve

#endif  // TNV_SERVER_GATEWAY_REPLY_H_
