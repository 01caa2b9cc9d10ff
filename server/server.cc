/*
 * Runs tnv serve. It checks the options, loads the data folder, opens the gateway to the quote
 * services, then serves the HTTP routes, and optionally the local quote protocol, until a stop
 * request arrives. Market holds the state that the request threads share behind one mutex: the
 * data, the simulator, a revision count and two line caches. Handlers read the data only through
 * WithQuotes. RunServer binds both listeners before it announces itself on stdout, and starts a
 * detached thread that waits for the stop request. It then serves HTTP on the calling thread and
 * the local protocol on another, joins them, and reports the stop.
 */
#include "server/server.h"
#include "server/gateway/sources/registry.h"

#include <httplib.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "server/data/data_loader.h"
#include "server/data/field_parsers.h"
#include "server/gateway/api_keys.h"
#include "server/gateway/user_files.h"
#include "server/gateway_reply.h"
#include "server/data/history_request.h"
#include "server/data/line_cache.h"
#include "server/http/http_server.h"
#include "server/data/local_protocol.h"
#include "server/data/market_data.h"
#include "server/http/query_string.h"
#include "server/data/quote_reply.h"
#include "server/data/simulator.h"
#include "server/data/vendor_pages.h"
#include "server/stop_request.h"

namespace serve {

namespace {

// Only the local protocol binds here; the HTTP routes bind options.listen.
constexpr char kHost[] = "127.0.0.1";
constexpr char kText[] = "text/plain";
constexpr char kCsv[] = "text/csv";
constexpr char kHtml[] = "text/html";

// The shared state of the request threads.
class Market {
 public:
  // The gateway is not owned and may be null. RunServer's unique_ptr is declared before the
  // Market, so it outlives it.
  Market(MarketData data, const ServeOptions& options, gateway::Gateway* gateway, FilePlace file)
      : data_(std::move(data)), options_(options), simulator_(options.seed), gateway_(gateway),
        file_(file) {}

  // The data after one simulated step when simulating.
  template <typename Fn>
  void WithQuotes(bool step, Fn fn) {
    // One lock covers both the step and the read, so each reply sees the data of a single
    // revision.
    std::lock_guard<std::mutex> lock(mutex_);
    // Only /q and getLastQuote(*) ask for a step. History, status and page requests pass false, so
    // they never move prices.
    if (step && options_.simulate) {
      simulator_.Step(&data_, MinutesNow());
      // After the step, lines kept under the old revision are no longer found by AppendLine and
      // are built again.
      ++revision_;
    }
    // The const view keeps fn from changing the data outside the simulator.
    fn(static_cast<const MarketData&>(data_));
  }

  // Appends the reply line of a requested symbol under the tag list of tag_key: the one kept
  // for the data as they are, else a new one. Only inside WithQuotes.
  void AppendLine(const MarketData& data, const std::string& symbol,
                  const std::vector<std::string>& tags, const std::string& tag_key,
                  std::string* reply) {
    // file_lines_ has no lock of its own, which is why this runs only inside WithQuotes.
    if (file_lines_.Append(tag_key, symbol, revision_, reply)) return;
    std::string line = QuoteLine(data.Find(symbol), symbol, tags);
    file_lines_.Keep(tag_key, symbol, revision_, line);
    reply->append(line);
  }

  const ServeOptions& options() const { return options_; }
  LineCache& gateway_lines() { return gateway_lines_; }
  gateway::Gateway* gateway() const { return gateway_; }
  FilePlace file() const { return file_; }

 private:
  // Local wall-clock minutes since midnight, for the simulator: 14:35 gives 875.
  static int32_t MinutesNow() {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    return local.tm_hour * 60 + local.tm_min;
  }

  std::mutex mutex_;
  MarketData data_;
  ServeOptions options_;
  Simulator simulator_;
  gateway::Gateway* gateway_;  // null without services
  FilePlace file_;
  uint64_t revision_ = 0;  // of the data: one more with every simulated step
  // Keyed by tag key, symbol and revision.
  LineCache file_lines_;     // the data folder's lines
  LineCache gateway_lines_;  // the lines of the services' quotes
};

// Returns void, so handlers can write `return Refuse(...)`.
void Refuse(httplib::Response& res, int status, const std::string& reason) {
  res.status = status;
  res.set_content(reason + "\n", kText);
}

// Handlers hold market by reference; it lives on RunServer's stack, where the servers run.
void RegisterRoutes(httplib::Server& http, Market& market) {
  http.Get("/q", [&market](const httplib::Request& req, httplib::Response& res) {
    QuoteRequest request;
    std::string error;
    if (!ParseQuoteQuery(QueryOf(req.target), &request, &error)) return Refuse(res, 400, error);
    const std::string tag_key = LineCache::TagKey(request.tags);
    // With a gateway, only symbols in the data folder get a file line. GatewayQuoteReply then
    // merges those lines with the services' quotes.
    if (market.gateway() != nullptr) {
      std::map<std::string, std::string> file_lines;
      market.WithQuotes(true, [&](const MarketData& data) {
        for (const std::string& symbol : request.symbols) {
          // A symbol named twice gets one map entry, so its line is built once.
          if (data.Find(symbol) == nullptr || file_lines.count(symbol) != 0) continue;
          market.AppendLine(data, symbol, request.tags, tag_key, &file_lines[symbol]);
        }
      });
      // This runs after WithQuotes has returned, so service requests never hold the market mutex.
      res.set_content(GatewayQuoteReply(request, *market.gateway(), market.file(), file_lines,
                                        &market.gateway_lines()),
                      kCsv);
      return;
    }
    // Without a gateway, every requested symbol gets a line in request order, known or not, and
    // repeats are kept.
    std::string reply;
    market.WithQuotes(true, [&](const MarketData& data) {
      for (const std::string& symbol : request.symbols) {
        market.AppendLine(data, symbol, request.tags, tag_key, &reply);
      }
    });
    res.set_content(std::move(reply), kCsv);
  });
  http.Get("/table.csv", [&market](const httplib::Request& req, httplib::Response& res) {
    HistoryRequest request;
    std::string error;
    if (!ParseHistoryQuery(QueryOf(req.target), &request, &error)) return Refuse(res, 400, error);
    if (market.gateway() != nullptr) {
      std::string file_csv;
      // file_csv stays empty when the symbol is not in the data folder.
      market.WithQuotes(false, [&](const MarketData& data) {
        if (const Security* s = data.Find(request.symbol)) {
          file_csv = HistoryCsv(*s, request.from, request.to, request.series);
        }
      });
      HistoryReplyText reply = GatewayHistoryReply(request, *market.gateway(), market.file(), file_csv);
      res.status = reply.status;
      // A reply that is not 200 carries a plain-text reason.
      res.set_content(reply.body, reply.status == 200 ? kCsv : kText);
      return;
    }
    market.WithQuotes(false, [&](const MarketData& data) {
      const Security* s = data.Find(request.symbol);
      // This return leaves only the lambda; the response is already set as a 404.
      if (s == nullptr) return Refuse(res, 404, "unknown symbol " + request.symbol);
      res.set_content(HistoryCsv(*s, request.from, request.to, request.series), kCsv);
    });
  });
  http.Get("/settings", [&market](const httplib::Request& req, httplib::Response& res) {
    // The server's settings, or for this reply those named in the query (?cache=1&time=...).
    SettingsOptions settings = market.options().settings;
    QueryString q;
    std::string error;
    if (!q.Parse(QueryOf(req.target), &error)) return Refuse(res, 400, error);
    for (const auto& p : q.pairs()) {
      if (!SetSettingsOption(&settings, p.first, p.second, &error)) return Refuse(res, 400, error);
    }
    // The check runs after every pair is applied, so it judges the combination as a whole.
    if (!ValidateSettings(settings, &error)) return Refuse(res, 400, error);
    res.set_header("resp", ScrambledSettingsReply(settings));
    res.set_content("settings\n", kText);
  });
  // /reason and /symbol-status: the page of one symbol, made by page(symbol, in_file, reason).
  auto symbol_page = [&market, &http](const char* path, auto page) {
    // Each route keeps its own copy of page. http is used only while the routes are registered.
    http.Get(path, [&market, page](const httplib::Request& req, httplib::Response& res) {
      QueryString q;
      std::string error;
      if (!q.Parse(QueryOf(req.target), &error)) return Refuse(res, 400, error);
      const std::string* symbol = q.Find("s");
      if (symbol == nullptr || !IsValidSymbol(*symbol)) {
        return Refuse(res, 400, "takes s=SYMBOL, a symbol of 1 to 11 characters");
      }
      bool in_file = false;
      // Only the symbol's presence is read under the lock; SymbolReason runs after the lock is
      // released.
      market.WithQuotes(false, [&](const MarketData& data) { in_file = data.Find(*symbol) != nullptr; });
      std::string reason = SymbolReason(*symbol, market.gateway(), market.file(), in_file);
      res.set_content(page(*symbol, in_file, reason), kHtml);
    });
  };
  symbol_page("/reason", [](const std::string& symbol, bool, const std::string& reason) {
    return ReasonPage(symbol, reason);
  });
  symbol_page("/symbol-status", [&market](const std::string& symbol, bool in_file, const std::string& reason) {
    std::optional<gateway::GatewayStatus> status;
    // The services' status is read fresh for each request.
    if (market.gateway() != nullptr) status = market.gateway()->Status();
    return SymbolStatusPage(symbol, StateOf(symbol, status ? &*status : nullptr, market.file(), in_file, reason));
  });
  http.Get("/status", [&market](const httplib::Request&, httplib::Response& res) {
    market.WithQuotes(false, [&](const MarketData& data) {
      // With no file source the data are passed as null, so the reply lists no symbols from the
      // folder.
      res.set_content(StatusReply(market.gateway(), market.file() != FilePlace::kNone ? &data : nullptr),
                      "application/json");
    });
  });
  http.Get("/beta/tnvmgr.aspx", [&market](const httplib::Request& req, httplib::Response& res) {
    QueryString q;
    std::string error;
    if (!q.Parse(QueryOf(req.target), &error)) return Refuse(res, 400, error);
    const std::string* cmd = q.Find("cmd");
    const std::string* id = q.Find("id");
    if (cmd == nullptr) {
      std::string page;
      market.WithQuotes(false, [&](const MarketData& data) { page = ManagerPage(data); });
      if (market.gateway() != nullptr) {
        page.insert(page.rfind("</body>"), GatewayManagerSection(market.gateway()->Status()));
      }
      res.set_content(page, kHtml);
    } else if (*cmd == "content" && id != nullptr && *id == "Help") {
      res.set_content(HelpPage(), kHtml);
    } else if (*cmd == "content" && id != nullptr && *id == "About") {
      res.set_content(AboutPage(), kHtml);
    } else {
      Refuse(res, 404, "no such page (cmd=content&id=Help or id=About)");
    }
  });
}

void RegisterLocalRoutes(httplib::Server& local, Market& market) {
  local.Get("/req", [&market](const httplib::Request& req, httplib::Response& res) {
    std::string query = QueryOf(req.target);
    // The whole query text must equal one of the two request strings.
    if (query == "GetVersion()") {
      res.set_content(LocalVersionReply(), kText);
    } else if (query == "getLastQuote(*)") {
      // Like /q, this advances the simulation by one step.
      market.WithQuotes(true, [&](const MarketData& data) {
        res.set_content(LocalQuoteReply(data), kText);
      });
    } else {
      Refuse(res, 400, "unknown request (GetVersion() or getLastQuote(*))");
    }
  });
}

void Logger(const httplib::Request& req, const httplib::Response& res) {
  fprintf(stderr, "%s %s -> %d\n", req.method.c_str(), req.target.c_str(), res.status);
}

// The gateway to the services of the list, with their keys and the cache; null, with a
// reason, when one cannot be had.
std::unique_ptr<gateway::Gateway> OpenGateway(const ServeOptions& options,
                                              const std::vector<std::string>& services,
                                              std::string* error) {
  // The list of services comes from `sources` and replaces any list in options.gateway. Verbose is
  // on if either setting asks for it.
  gateway::GatewayOptions g = options.gateway;
  g.sources = services;
  g.verbose = g.verbose || options.verbose;
  if (g.cache_path.empty()) g.cache_path = gateway::DefaultCachePath();
  // Checked after the default too, because the default path can also be empty.
  if (g.cache_path.empty()) {
    *error = "no place for the quote cache (the user's folder is unknown)";
    return nullptr;
  }
  for (const std::string& name : services) {
    const gateway::SourceInfo* info = gateway::FindSourceInfo(name);
    // Services that take no key are skipped, and a key already given in the options is kept.
    if (info->key_variable == nullptr || g.keys.count(name) != 0) continue;
    std::string key;
    if (!gateway::LoadKey(name, info->key_variable, &key, error)) return nullptr;
    if (key.empty()) {
      *error = name + " needs a key: set " + info->key_variable +
               " or store it with tnv serve --save-key " + name + " (kept in " +
               gateway::KeyFilePath(name) + ", for this user alone)";
      return nullptr;
    }
    g.keys[name] = key;
  }
  // MakeSource is the factory that creates each named source.
  return gateway::Gateway::Start(g, gateway::MakeSource, error);
}

// The text is appended to the listening line. For example, {"yahoo"} with kLater gives "; quotes
// from yahoo then the data folder", and with kNone it gives ", quotes from yahoo". No services
// give "".
std::string SourceNote(const std::vector<std::string>& services, FilePlace file) {
  if (services.empty()) return "";
  std::string list;
  for (const std::string& s : services) list += (list.empty() ? "" : ", ") + s;
  return std::string(file == FilePlace::kNone ? "," : ";") + " quotes from " + list + (file == FilePlace::kLater ? " then the data folder" : "");
}

}  // namespace

ServeStatus RunServer(const ServeOptions& options) {
  std::string error;
  // Listening on a non-loopback address requires an explicit allow list.
  if (!IsLoopbackAddress(options.listen) && options.allow.empty()) {
    fprintf(stderr,
            "tnv serve: --listen %s serves the network: name who may use it with --allow "
            "(addresses or ranges such as 192.168.1.0/24)\n",
            options.listen.c_str());
    return kServeBadOptions;
  }
  if (!ValidateSettings(options.settings, &error)) {
    fprintf(stderr, "tnv serve: %s\n", error.c_str());
    return kServeBadOptions;
  }
  std::vector<std::string> services;
  FilePlace file = FilePlace::kFirst;
  if (!ParseSourceList(options.sources, &services, &file, &error)) {
    fprintf(stderr, "tnv serve: %s\n", error.c_str());
    return kServeBadOptions;
  }
  MarketData data;
  // The folder is read only when "file" is among the sources; otherwise data stays empty.
  if (file != FilePlace::kNone && !LoadMarketData(options.data_dir, &data, &error)) {
    fprintf(stderr, "tnv serve: %s\n", error.c_str());
    return kServeBadData;
  }
  std::unique_ptr<gateway::Gateway> gateway;
  if (!services.empty()) {
    gateway = OpenGateway(options, services, &error);
    if (gateway == nullptr) {
      fprintf(stderr, "tnv serve: %s\n", error.c_str());
      return kServeNoGateway;
    }
  }
  // Counted here, before data is moved into the Market.
  size_t count = data.securities.size();
  Market market(std::move(data), options, gateway.get(), file);

  HttpServer http;
  HttpServer local;
  // Only the HTTP server gets the gate; the local server binds kHost only.
  ClientGate gate(options.allow, options.client_per_minute);
  http.set_client_gate(&gate);
  RegisterRoutes(http, market);
  if (options.verbose) http.set_logger(Logger);

  const char* host = options.listen.c_str();
  // The result is the bound port, which is the chosen one when options.port is 0, or negative on
  // failure.
  int port = http.Bind(host, options.port);
  if (port < 0) {
    fprintf(stderr, "tnv serve: cannot listen on %s:%d (in use?)\n", host, options.port);
    return kServePortInUse;
  }
  bool with_local = options.settings.local;
  if (with_local) {
    RegisterLocalRoutes(local, market);
    if (options.verbose) local.set_logger(Logger);
    if (local.Bind(kHost, kLocalPort) < 0) {
      fprintf(stderr, "tnv serve: cannot listen on %s:%d for the local quote protocol (in use?)\n",
              kHost, kLocalPort);
      return kServePortInUse;
    }
  }

  // A stop request stops the servers from a thread of their own.
  std::unique_ptr<StopRequest> stop = StopRequest::Take(port);
  if (stop == nullptr) {
    fprintf(stderr, "tnv serve: another server takes the stop requests of port %d\n", port);
    return kServePortInUse;
  }
  // The thread refers to objects on this stack. http.stop() ends listen_after_bind below, and
  // local.stop() ends the local thread.
  std::thread([&http, &local, &stop]() {
    stop->Wait();
    http.stop();
    local.stop();
  }).detach();

  std::thread local_thread;
  if (with_local) local_thread = std::thread([&local]() { local.listen_after_bind(); });
  std::string folder = file == FilePlace::kNone
                           ? ""
                           : " with " + std::to_string(count) + " symbols from " + options.data_dir;
  printf("tnv serve: listening on http://%s:%d%s%s%s%s\n", host, port, folder.c_str(),
         SourceNote(services, file).c_str(),
         with_local ? ", local quote protocol on port 16239" : "",
         options.simulate ? ", simulating trades" : "");
  fflush(stdout);
  http.listen_after_bind();
  // Stops the local server after the HTTP server ends for any reason, so the join below returns.
  local.stop();
  if (local_thread.joinable()) local_thread.join();
  printf("tnv serve: stopped\n");
  fflush(stdout);
  // Stopped comes last: on Windows the process ends inside it, so the stopped line is flushed
  // first.
  stop->Stopped();
  return kServeStopped;
}

}  // namespace serve
