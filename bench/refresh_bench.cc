// A refresh of 5000 symbols (167 requests) from a quote service on the loopback interface,
// through the library's own fetch, with its settings store in a folder of its own; the service
// answers each request after a delay (0, 20 or 50 ms: a network's round trip), and the refresh
// keeps 1 to 8 batches in flight. BM_CurlKeepAlive fetches the same 167 URLs with libcurl, one
// after the other on one kept connection, as `curl URL1 URL2 ...` does: the yardstick.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "feeds/batch_flight.h"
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
  explicit QuoteService(int delay_ms = 0) {
    server_.new_task_queue = [] { return new httplib::ThreadPool(32); };
    server_.set_keep_alive_max_count(100000);
    server_.Get("/q", [delay_ms](const httplib::Request& req, httplib::Response& res) {
      if (delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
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

constexpr const char* kTags = "sl1c1vnm2c4d1t1o0p";

std::string ServiceUrl(const QuoteService& service) {
  return "http://127.0.0.1:" + std::to_string(service.port()) + "/q?f=" + kTags + "&s=";
}

// Arguments: the service's delay in milliseconds, the batches in flight.
void BM_Refresh5000(benchmark::State& state) {
  char folder[] = "/tmp/tnv-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  setenv("XDG_CONFIG_HOME", folder, 1);
  QuoteService service(static_cast<int>(state.range(0)));
  tnv::Env* env = tnv::Env::Default();
  tnv::CLog log(env);
  log.SetLogLevel(0);
  tnv::CSettingsStore settings(env);
  tnv::CFetcher fetcher(env, &log);
  std::string url = ServiceUrl(service);
  url.append(50, '\0');
  settings.WriteScrambled("0x35f0", url.data(), static_cast<uint32_t>(url.size()));
  settings.WriteString(tnv::kBatchesInFlightValue, std::to_string(state.range(1)).c_str());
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
BENCHMARK(BM_Refresh5000)
    ->ArgNames({"delay_ms", "in_flight"})
    ->ArgsProduct({{0, 20, 50}, {1, 4, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// The same 167 URLs, one after the other through one libcurl handle (its connection kept).
// Argument: the service's delay in milliseconds.
void BM_CurlKeepAlive(benchmark::State& state) {
  QuoteService service(static_cast<int>(state.range(0)));
  std::vector<std::string> urls;
  std::string batch;
  for (int i = 0; i < tnv::CSymbolTable::kCapacity; ++i) {
    batch += (batch.empty() ? "" : "+") + ("SYM" + std::to_string(i));
    if ((i + 1) % 30 == 0 || i + 1 == tnv::CSymbolTable::kCapacity) {
      urls.push_back(ServiceUrl(service) + batch);
      batch.clear();
    }
  }
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
  for (auto _ : state) {
    for (const std::string& url : urls) {
      curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
      if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("fetch failed");
    }
  }
  curl_easy_cleanup(curl);
  state.counters["requests"] = static_cast<double>(urls.size());
}
BENCHMARK(BM_CurlKeepAlive)
    ->ArgNames({"delay_ms"})
    ->Arg(0)
    ->Arg(20)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
