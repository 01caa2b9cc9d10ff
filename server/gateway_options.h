// The command-line options of tnv serve that make it a gateway, checked and stored as the
// server takes them:
//   --source LIST          file, yahoo, twelvedata, ecb, in the order asked
//   --upstream NAME=URL    another base address for a service (tests, mirrors, proxies)
//   --rate NAME=N/min      the most requests a service gets (also N/s; N/day for a daily limit)
//   --quote-ttl T, --history-ttl T, --answer-within T    durations: 90, 1.5s, 500ms, 5m, 12h
//   --offline              answer from the cache alone
//   --listen ADDR          the address of the HTTP services
//   --allow RANGES         who besides loopback may use them: addresses, ADDR/PREFIX, commas
//   --client-rate N/min    the most requests one such client gets
#ifndef TNV_SERVER_GATEWAY_OPTIONS_H_
#define TNV_SERVER_GATEWAY_OPTIONS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "server/server.h"

namespace serve {

// The name of the data folder in a --source list.
constexpr char kFileSource[] = "file";

// Where the data folder stands in the list of sources.
enum class FilePlace { kNone, kFirst, kLater };

// Checks a --source list: known names, each once, at least one; the services of the list in
// order; the data folder's place.
bool ParseSourceList(const std::string& list, std::vector<std::string>* services,
                     FilePlace* file, std::string* error);

// Stores option name (without "--") with its value; false, with a reason, for a value that
// does not fit it. "offline" takes no value.
bool SetGatewayOption(ServeOptions* options, const std::string& name, const std::string& value,
                      std::string* error);

// A duration as milliseconds: a number of seconds, or a number with ms, s, m or h.
bool ParseDuration(const std::string& text, int64_t* ms);

}  // namespace serve

#endif  // TNV_SERVER_GATEWAY_OPTIONS_H_
