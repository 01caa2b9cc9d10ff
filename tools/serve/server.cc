#include "serve/server.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>

#include "serve/data_loader.h"
#include "serve/history_request.h"
#include "serve/http_server.h"
#include "serve/local_protocol.h"
#include "serve/market_data.h"
#include "serve/query_string.h"
#include "serve/quote_reply.h"
#include "serve/simulator.h"
#include "serve/vendor_pages.h"

namespace serve {

namespace {

constexpr char kHost[] = "127.0.0.1";
constexpr char kText[] = "text/plain";
constexpr char kCsv[] = "text/csv";
constexpr char kHtml[] = "text/html";

// The shared state of the request threads.
class Market {
 public:
  Market(MarketData data, const ServeOptions& options)
      : data_(std::move(data)), options_(options), simulator_(options.seed) {}

  // The data after one simulated step when simulating.
  template <typename Fn>
  void WithQuotes(bool step, Fn fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (step && options_.simulate) simulator_.Step(&data_, MinutesNow());
    fn(static_cast<const MarketData&>(data_));
  }

  const ServeOptions& options() const { return options_; }

 private:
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
};

void Refuse(httplib::Response& res, int status, const std::string& reason) {
  res.status = status;
  res.set_content(reason + "\n", kText);
}

void RegisterRoutes(httplib::Server& http, Market& market) {
  http.Get("/q", [&market](const httplib::Request& req, httplib::Response& res) {
    QuoteRequest request;
    std::string error;
    if (!ParseQuoteQuery(QueryOf(req.target), &request, &error)) return Refuse(res, 400, error);
    market.WithQuotes(true, [&](const MarketData& data) {
      res.set_content(QuoteReply(data, request), kCsv);
    });
  });
  http.Get("/table.csv", [&market](const httplib::Request& req, httplib::Response& res) {
    HistoryRequest request;
    std::string error;
    if (!ParseHistoryQuery(QueryOf(req.target), &request, &error)) return Refuse(res, 400, error);
    market.WithQuotes(false, [&](const MarketData& data) {
      const Security* s = data.Find(request.symbol);
      if (s == nullptr) return Refuse(res, 404, "unknown symbol " + request.symbol);
      res.set_content(HistoryCsv(*s, request.from, request.to), kCsv);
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
    if (!ValidateSettings(settings, &error)) return Refuse(res, 400, error);
    res.set_header("resp", ScrambledSettingsReply(settings));
    res.set_content("settings\n", kText);
  });
  http.Get("/beta/tnvmgr.aspx", [&market](const httplib::Request& req, httplib::Response& res) {
    QueryString q;
    std::string error;
    if (!q.Parse(QueryOf(req.target), &error)) return Refuse(res, 400, error);
    const std::string* cmd = q.Find("cmd");
    const std::string* id = q.Find("id");
    if (cmd == nullptr) {
      market.WithQuotes(false, [&](const MarketData& data) { res.set_content(ManagerPage(data), kHtml); });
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
    if (query == "GetVersion()") {
      res.set_content(LocalVersionReply(), kText);
    } else if (query == "getLastQuote(*)") {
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

}  // namespace

ServeStatus RunServer(const ServeOptions& options) {
  std::string error;
  if (!ValidateSettings(options.settings, &error)) {
    fprintf(stderr, "tnv serve: %s\n", error.c_str());
    return kServeBadOptions;
  }
  MarketData data;
  if (!LoadMarketData(options.data_dir, &data, &error)) {
    fprintf(stderr, "tnv serve: %s\n", error.c_str());
    return kServeBadData;
  }
  size_t count = data.securities.size();
  Market market(std::move(data), options);

  // SIGINT and SIGTERM stop the servers from a thread of their own.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  HttpServer http;
  HttpServer local;
  RegisterRoutes(http, market);
  if (options.verbose) http.set_logger(Logger);

  int port = http.Bind(kHost, options.port);
  if (port < 0) {
    fprintf(stderr, "tnv serve: cannot listen on %s:%d (in use?)\n", kHost, options.port);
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

  std::thread([&http, &local, stop_signals]() {
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    http.stop();
    local.stop();
  }).detach();

  std::thread local_thread;
  if (with_local) local_thread = std::thread([&local]() { local.listen_after_bind(); });
  printf("tnv serve: listening on http://%s:%d with %zu symbols from %s%s%s\n", kHost, port, count,
         options.data_dir.c_str(), with_local ? ", local quote protocol on port 16239" : "",
         options.simulate ? ", simulating trades" : "");
  fflush(stdout);
  http.listen_after_bind();
  local.stop();
  if (local_thread.joinable()) local_thread.join();
  return kServeStopped;
}

}  // namespace serve
