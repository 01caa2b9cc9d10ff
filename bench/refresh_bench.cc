// A refresh of 5000 symbols (167 requests) from a quote service on the loopback interface,
// through the library's own fetch, with its settings store in a folder of its own.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <string>
#include <thread>

#include "feeds/quote_feed.h"
#include "fixtures/feed_values.h"
#include "platform/env.h"
#include "store/symbol_table.h"
#include "support/log.h"
#include "support/settings_store.h"
#include "web/fetch.h"

namespace {

// Answers /q like the test quote service: one line per symbol, one column per tag.
class QuoteService {
 public:
  QuoteService() {
    server_.Get("/q", [](const httplib::Request& req, httplib::Response& res) {
      const std::string tags = req.get_param_value("f");
      std::string symbols = req.get_param_value("s") + " ";
      std::string body;
      std::string symbol;
      for (char c : symbols) {
        if (c != ' ' && c != '+') {
          symbol += c;
          continue;
        }
        if (symbol.empty()) continue;
        std::string line;
        for (size_t i = 0; i < tags.size(); ++i) {
          if (tags[i] < 'a' || tags[i] > 'z') continue;
          std::string tag(1, tags[i]);
          if (i + 1 < tags.size() && tags[i + 1] >= '0' && tags[i + 1] <= '9') tag += tags[i + 1];
          line += (line.empty() ? "" : ",") + fixtures::QuoteValue(symbol, tag);
        }
        body += line + "\r\n";
        symbol.clear();
      }
      res.set_content(body, "text/plain");
    });
    server_.set_tcp_nodelay(true);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~QuoteService() {
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

long MaxRssKb() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_Refresh5000(benchmark::State& state) {
  char folder[] = "/tmp/tnv-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  setenv("XDG_CONFIG_HOME", folder, 1);
  QuoteService service;
  tnv::Env* env = tnv::Env::Default();
  tnv::CLog log(env);
  log.SetLogLevel(0);
  tnv::CSettingsStore settings(env);
  tnv::CFetcher fetcher(env, &log);
  std::string url = "http://127.0.0.1:" + std::to_string(service.port()) +
                    "/q?f=sl1c1vnm2c4d1t1o0p&s=";
  url.append(50, '\0');
  settings.WriteScrambled("0x35f0", url.data(), static_cast<uint32_t>(url.size()));
  tnv::CSymbolTable table(env);
  std::string list;
  for (int i = 0; i < tnv::CSymbolTable::kCapacity; ++i) list += "SYM" + std::to_string(i) + ",";
  table.ParseSymbolList(list.c_str());
  tnv::CQuoteFeed feed(&settings, &fetcher, &table);
  const long rss_before = MaxRssKb();
  for (auto _ : state) {
    if (!feed.RefreshQuotes()) state.SkipWithError("refresh failed");
  }
  state.counters["requests"] = 167;
  state.counters["max_rss_kb"] = static_cast<double>(MaxRssKb());
  state.counters["rss_growth_kb"] = static_cast<double>(MaxRssKb() - rss_before);
  std::string cleanup = std::string("rm -rf ") + folder;
  if (system(cleanup.c_str()) != 0) state.SkipWithError("cleanup failed");
}
BENCHMARK(BM_Refresh5000)->Unit(benchmark::kMillisecond);

}  // namespace
