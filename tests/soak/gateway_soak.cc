// tnv serve as a gateway under load and faults: CLIENTS clients ask, one request after another,
// for random batches of SYMBOLS symbols, for SECONDS seconds, through one tnv serve whose only
// source is the stand-in for Yahoo's chart service on loopback in its chaotic mode (HTTP 429
// and 503, stalls longer than the answer bound, cut and malformed replies, at random from
// SEED). Then the server is killed (SIGKILL) and started again offline.
//
// It fails when an answer takes longer than the answer bound and SLACK_MS, when a request gets
// no answer, when a price shown is none that the stand-in sent for that symbol, when the
// server's memory (VmRSS) after the warm-up (the first quarter) grows past RATIO times what it
// was then, or when the server started offline does not answer from its cache a price for
// every symbol that had one ten seconds before the kill. It prints the requests, the answer
// time (p50, p99, max), the memory and the stand-in's answers.
//   tnv_gateway_soak [--seconds 180] [--clients 64] [--symbols 300] [--seed 1]
//                    [--answer-within-ms 2000] [--slack-ms 1500] [--ratio 1.5] [--tnv PATH]
//                    [--check-times yes|no]
// With --check-times no the answer times are printed, not checked: the tests that CI runs never
// fail on the load of the machine they run on.
#include <httplib.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fake_upstream/fake_upstream.h"
#include "helpers/serve_process.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kBatch = 30;  // symbols in one request, as the library asks

struct Options {
  int seconds = 180;
  int clients = 64;
  int symbols = 300;
  uint32_t seed = 1;
  int answer_within_ms = 2000;
  int slack_ms = 1500;
  double ratio = 1.5;
  bool check_times = true;  // --check-times no: the answer times are printed, not checked
  std::string tnv = TNV_TOOL_PATH;
};

// One reply line "SYMBOL",PRICE: its symbol and price text.
bool SplitLine(const std::string& line, std::string* symbol, std::string* price) {
  if (line.size() < 2 || line[0] != '"') return false;
  size_t close = line.find('"', 1);
  if (close == std::string::npos || close + 1 >= line.size() || line[close + 1] != ',') return false;
  *symbol = line.substr(1, close - 1);
  *price = line.substr(close + 2);
  return true;
}

struct Shared {
  std::mutex mutex;
  std::vector<double> answer_ms;
  std::vector<std::string> failures;
  std::map<std::string, Clock::time_point> priced;  // symbol -> first time a price was shown
  std::atomic<long> requests{0}, lines{0}, prices{0};

  void Fail(const std::string& what) {
    std::lock_guard<std::mutex> lock(mutex);
    if (failures.size() < 20) failures.push_back(what);
    else if (failures.size() == 20) failures.push_back("...");
  }
};

void Client(int id, const Options& o, int port, const std::vector<std::string>& symbols,
            const fake::FakeUpstream& upstream, Clock::time_point end, Shared* shared) {
  std::mt19937 random(o.seed * 1000 + static_cast<uint32_t>(id));
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  client.set_read_timeout(60, 0);
  std::vector<double> times;
  while (Clock::now() < end) {
    std::vector<std::string> asked;
    size_t n = 1 + random() % kBatch;
    for (size_t i = 0; i < n; ++i) asked.push_back(symbols[random() % symbols.size()]);
    std::string list;
    for (const std::string& s : asked) list += (list.empty() ? "" : "+") + s;
    auto start = Clock::now();
    auto res = client.Get(("/q?f=sl1&s=" + list).c_str());
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    times.push_back(ms);
    ++shared->requests;
    if (!res || res->status != 200) {
      shared->Fail("no answer to a request of " + std::to_string(n) + " symbols");
      continue;
    }
    if (o.check_times && ms > o.answer_within_ms + o.slack_ms) {
      shared->Fail("an answer after " + std::to_string(static_cast<long>(ms)) + " ms");
    }
    size_t at = 0;
    size_t count = 0;
    while (at < res->body.size()) {
      size_t eol = res->body.find("\r\n", at);
      if (eol == std::string::npos) eol = res->body.size();
      std::string symbol, price;
      ++count;
      ++shared->lines;
      if (!SplitLine(res->body.substr(at, eol - at), &symbol, &price)) {
        shared->Fail("a line that is not \"SYMBOL\",PRICE: " + res->body.substr(at, eol - at));
      } else if (price != "N/A") {
        ++shared->prices;
        std::set<std::string> sent = upstream.SentPrices(symbol);
        if (sent.count(price) == 0) {
          shared->Fail("price " + price + " for " + symbol + ", which the service never sent");
        }
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->priced.emplace(symbol, Clock::now());
      }
      at = eol + 2;
    }
    if (count != asked.size()) shared->Fail("a reply with another number of lines");
  }
  std::lock_guard<std::mutex> lock(shared->mutex);
  shared->answer_ms.insert(shared->answer_ms.end(), times.begin(), times.end());
}

bool ParseArgs(int argc, char** argv, Options* o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string name = argv[i], value = argv[i + 1];
    if (name == "--seconds") o->seconds = atoi(value.c_str());
    else if (name == "--clients") o->clients = atoi(value.c_str());
    else if (name == "--symbols") o->symbols = atoi(value.c_str());
    else if (name == "--seed") o->seed = static_cast<uint32_t>(strtoul(value.c_str(), nullptr, 10));
    else if (name == "--answer-within-ms") o->answer_within_ms = atoi(value.c_str());
    else if (name == "--slack-ms") o->slack_ms = atoi(value.c_str());
    else if (name == "--ratio") o->ratio = atof(value.c_str());
    else if (name == "--tnv") o->tnv = value;
    else if (name == "--check-times") o->check_times = value != "no";
    else return false;
  }
  return (argc % 2) == 1 && o->seconds > 0 && o->clients > 0 && o->symbols > 0 &&
         o->answer_within_ms > 0 && o->ratio > 1.0;
}

double Percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  size_t i = static_cast<size_t>(p * static_cast<double>(sorted.size() - 1));
  return sorted[i];
}

void RemoveCache(const std::string& folder) {
  std::string cache = folder + "/Tarnavo3";
  for (const char* f : {"/gateway.sqlite3", "/gateway.sqlite3-wal", "/gateway.sqlite3-shm",
                        "/gateway.sqlite3-journal"}) {
    unlink((cache + f).c_str());
  }
  rmdir(cache.c_str());
  rmdir(folder.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseArgs(argc, argv, &o)) {
    fprintf(stderr, "usage: tnv_gateway_soak [--seconds N] [--clients N] [--symbols N] [--seed N] "
                    "[--answer-within-ms N] [--slack-ms N] [--ratio R] [--tnv PATH] "
                    "[--check-times yes|no]\n");
    return 2;
  }
  char folder[] = "/tmp/tnv-gateway-soak-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  setenv("XDG_CACHE_HOME", folder, 1);
  // Under AddressSanitizer freed memory waits in a quarantine of 256 MB by default, which would
  // read as growth: a small one keeps the server's memory what its own data needs.
  std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
  setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "quarantine_size_mb=16").c_str(), 1);

  fake::FakeUpstream upstream;
  fake::ChaosMix mix;
  upstream.StartChaos(o.seed, mix);
  if (!upstream.Start()) {
    fprintf(stderr, "the stand-in service did not start\n");
    return 1;
  }
  const std::string within = std::to_string(o.answer_within_ms) + "ms";
  const std::vector<std::string> common = {"--port", "0", "--source", "yahoo", "--upstream",
                                           "yahoo=" + upstream.Url("yahoo"), "--answer-within",
                                           within, "--quote-ttl", "3s"};
  std::vector<std::string> args = common;
  args.insert(args.end(), {"--rate", "yahoo=100000/min"});
  auto server = std::make_unique<ServeProcess>();
  if (!server->Start(o.tnv, args)) {
    fprintf(stderr, "tnv serve did not start (%s)\n", o.tnv.c_str());
    return 1;
  }
  std::vector<std::string> symbols;
  for (int i = 0; i < o.symbols; ++i) symbols.push_back("S" + std::to_string(1000 + i));
  printf("%d clients, %d symbols, %d s through tnv serve --answer-within %s; the stand-in answers "
         "at random (seed %u)\n", o.clients, o.symbols, o.seconds, within.c_str(), o.seed);
  fflush(stdout);

  Shared shared;
  const auto start = Clock::now();
  const auto end = start + std::chrono::seconds(o.seconds);
  const auto warm = start + std::chrono::milliseconds(o.seconds * 250);
  std::vector<std::thread> clients;
  for (int c = 0; c < o.clients; ++c) {
    clients.emplace_back(Client, c, std::cref(o), server->port(), std::cref(symbols),
                         std::cref(upstream), end, &shared);
  }
  long warm_kb = -1, peak_kb = 0;
  while (Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    long rss = server->StatusKb("VmRSS");
    if (Clock::now() >= warm) {
      if (warm_kb < 0) warm_kb = rss;
      peak_kb = std::max(peak_kb, rss);
    }
  }
  for (std::thread& t : clients) t.join();
  const long hwm_kb = server->StatusKb("VmHWM");
  const auto killed = Clock::now();
  server->Kill(SIGKILL);

  std::sort(shared.answer_ms.begin(), shared.answer_ms.end());
  printf("requests %ld, lines %ld, with a price %ld; answer time p50 %.0f ms, p99 %.0f ms, max "
         "%.0f ms\n", shared.requests.load(), shared.lines.load(), shared.prices.load(),
         Percentile(shared.answer_ms, 0.5), Percentile(shared.answer_ms, 0.99),
         shared.answer_ms.empty() ? 0.0 : shared.answer_ms.back());
  printf("server memory (VmRSS) after warm-up %.1f MB, highest later %.1f MB (%.2fx); peak "
         "(VmHWM) %.1f MB\n", warm_kb / 1024.0, peak_kb / 1024.0,
         warm_kb > 0 ? static_cast<double>(peak_kb) / warm_kb : 0.0, hwm_kb / 1024.0);
  printf("the stand-in's answers:");
  for (const auto& count : upstream.ChaosCounts()) printf(" %s %d", count.first.c_str(), count.second);
  printf("\n");
  if (warm_kb > 0 && peak_kb > warm_kb * o.ratio) {
    shared.Fail("the server's memory grew from " + std::to_string(warm_kb) + " kB to " +
                std::to_string(peak_kb) + " kB");
  }

  // Killed, then offline: the cache answers for every symbol that had a price well before.
  args = common;
  args.push_back("--offline");
  server = std::make_unique<ServeProcess>();
  if (!server->Start(o.tnv, args)) {
    shared.Fail("tnv serve --offline did not start after the kill");
  } else {
    std::vector<std::string> expected;
    for (const auto& p : shared.priced) {
      if (killed - p.second > std::chrono::seconds(10)) expected.push_back(p.first);
    }
    httplib::Client client("127.0.0.1", server->port());
    size_t answered = 0;
    for (size_t i = 0; i < expected.size(); i += kBatch) {
      std::string list;
      for (size_t k = i; k < std::min(expected.size(), i + kBatch); ++k) {
        list += (list.empty() ? "" : "+") + expected[k];
      }
      auto res = client.Get(("/q?f=sl1&s=" + list).c_str());
      if (!res || res->status != 200) {
        shared.Fail("no answer offline");
        continue;
      }
      size_t at = 0;
      while (at < res->body.size()) {
        size_t eol = res->body.find("\r\n", at);
        if (eol == std::string::npos) eol = res->body.size();
        std::string symbol, price;
        if (SplitLine(res->body.substr(at, eol - at), &symbol, &price) && price != "N/A" &&
            upstream.SentPrices(symbol).count(price) != 0) {
          ++answered;
        } else {
          shared.Fail("offline, no price from the cache: " + res->body.substr(at, eol - at));
        }
        at = eol + 2;
      }
    }
    printf("after SIGKILL, offline: %zu of %zu symbols priced before the kill answered from the "
           "cache\n", answered, expected.size());
    server->Kill(SIGTERM);
  }
  RemoveCache(folder);

  for (const std::string& f : shared.failures) printf("FAIL: %s\n", f.c_str());
  printf(shared.failures.empty() ? "soak passed\n" : "soak failed\n");
  return shared.failures.empty() ? 0 : 1;
}
