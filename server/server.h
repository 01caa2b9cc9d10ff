// `tnv serve`: every outside service the library talks to, on 127.0.0.1, from a data folder
// or, as a gateway, from public quote services (serve/gateway).
//   /q                    quote service          /table.csv        historical prices
//   /settings             settings service       /beta/tnvmgr.aspx vendor pages
//   /status               the sources' and symbols' state, as JSON
//   /reason?s=SYMBOL      why a symbol has no quote, as a small page
//   /symbol-status?s=SYMBOL  its source, age, staleness and last error, as a small page
// and, with the local switch on, the local quote server protocol on 127.0.0.1:16239.
#ifndef TNV_SERVER_SERVER_H_
#define TNV_SERVER_SERVER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "server/gateway/gateway.h"
#include "server/http/client_gate.h"
#include "server/data/settings_reply.h"

namespace serve {

constexpr int kDefaultPort = 16240;

struct ServeOptions {
  int port = kDefaultPort;     // 0 picks a free port
  std::string data_dir;
  bool simulate = false;
  uint32_t seed = 16240;
  bool verbose = false;        // one line per request on stderr
  SettingsOptions settings;    // settings.local also opens 127.0.0.1:16239
  std::string listen = "127.0.0.1";  // address of the HTTP services
  // Who besides loopback may use them (needed to listen elsewhere), and each one's pace.
  std::vector<AddressRange> allow;
  int client_per_minute = 600;
  std::string sources = "file";      // where quotes come from, in order: file, yahoo, ...
  // The services' options; their list comes from `sources`, keys from the environment or key
  // files, the cache from $XDG_CACHE_HOME when cache_path is empty.
  gateway::GatewayOptions gateway;
};

// The exit statuses of RunServer.
enum ServeStatus : int {
  kServeStopped = 0,     // stopped by SIGINT or SIGTERM
  kServeBadData = 1,     // the data folder is missing or malformed
  kServeBadOptions = 2,  // the settings reply would not reach the library whole
  kServePortInUse = 4,   // a port could not be bound (another server holds it?)
  kServeNoGateway = 5,   // a service lacks its key, or the quote cache cannot be opened
};

// Loads the data and serves until SIGINT or SIGTERM. Prints "tnv serve: listening on
// http://127.0.0.1:PORT ..." on stdout once it accepts requests; reasons for failing on stderr.
ServeStatus RunServer(const ServeOptions& options);

}  // namespace serve

#endif  // TNV_SERVER_SERVER_H_
