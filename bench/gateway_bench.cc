// tnv serve as a gateway under load: CLIENTS spreadsheets refresh the same SYMBOLS symbols at
// once, each as the library does (batches of 30, one request after another), through one
// tnv serve whose only source is a stand-in for Yahoo's chart service on loopback that takes
// LATENCY ms per reply. Reports the requests that reached the service, each round's refresh
// time over the clients (median and worst) and the server's peak memory.
//   tnv_gateway_bench [--clients 20] [--symbols 500] [--latency-ms 50] [--rounds 2]
//                     [--rate N_PER_MINUTE (default: unpaced)] [--tnv PATH]
// With --cold-full 1 it measures instead one spreadsheet's cold refresh of SYMBOLS symbols at
// the default pacing, with the library's 4 batches in flight, repeated every 5 s until every symbol has a value: the time to full, the
// requests to each of Yahoo's services and the server's peak memory, once on the chart path
// (no session to be had) and once on the quote service's.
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
#include <string>
#include <thread>
#include <vector>

#include "fake_upstream/fake_upstream.h"
#include "helpers/serve_process.h"

namespace {

using Clock = std::chrono::steady_clock;

// The library's built-in tag list, and its batch size.
constexpr char kTags[] =
    "sa0a5a2bb6c1c4d0d1ee7e8e9f6i5j0j1j4kk3l1m2m3m4m5m6m7m8no0o1pp5p6qrr1r5r6r7s3t1t7t8vxy";
constexpr size_t kBatch = 30;
constexpr int kLibraryInFlight = 4;  // batches a refresh has out at once, by default

struct Options {
  int clients = 20;
  int symbols = 500;
  int latency_ms = 50;
  int rounds = 2;
  int rate = 1000000;  // requests a minute allowed to the service: the stand-in's own pace
  int cold_full = 0;
  std::string tnv = TNV_TOOL_PATH;
};

// One refresh as the library makes it: batches of 30 symbols, in_flight of them out at once
// (each on a connection of its own); the seconds it took, and the lines without a price.
double Refresh(int port, const std::vector<std::string>& symbols, size_t* missing,
               int in_flight = 1) {
  std::atomic<size_t> next{0};
  std::atomic<size_t> without{0};
  auto slot = [&] {
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    client.set_read_timeout(120, 0);
    for (size_t i = next.fetch_add(kBatch); i < symbols.size(); i = next.fetch_add(kBatch)) {
      std::string list;
      for (size_t k = i; k < std::min(symbols.size(), i + kBatch); ++k) {
        list += (list.empty() ? "" : "+") + symbols[k];
      }
      auto res = client.Get(("/q?f=" + std::string(kTags) + "&s=" + list).c_str());
      if (!res || res->status != 200) {
        without += kBatch;
        continue;
      }
      // Column 6 (c1, the change) holds N/A exactly when the symbol has no value.
      size_t start_line = 0;
      while (start_line < res->body.size()) {
        size_t end = res->body.find("\r\n", start_line);
        if (end == std::string::npos) end = res->body.size();
        size_t column = start_line;
        for (int k = 0; k < 6 && column != std::string::npos; ++k) column = res->body.find(',', column + 1);
        if (column == std::string::npos || res->body.compare(column + 1, 4, "N/A,") == 0) ++without;
        start_line = end + 2;
      }
    }
  };
  auto start = Clock::now();
  std::vector<std::thread> slots;
  for (int i = 1; i < in_flight; ++i) slots.emplace_back(slot);
  slot();
  for (std::thread& t : slots) t.join();
  *missing += without;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

bool ParseArgs(int argc, char** argv, Options* o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string name = argv[i], value = argv[i + 1];
    if (name == "--clients") o->clients = atoi(value.c_str());
    else if (name == "--symbols") o->symbols = atoi(value.c_str());
    else if (name == "--latency-ms") o->latency_ms = atoi(value.c_str());
    else if (name == "--rounds") o->rounds = atoi(value.c_str());
    else if (name == "--rate") o->rate = atoi(value.c_str());
    else if (name == "--tnv") o->tnv = value;
    else if (name == "--cold-full") o->cold_full = atoi(value.c_str());
    else return false;
  }
  return (argc % 2) == 1 && o->clients > 0 && o->symbols > 0 && o->rounds > 0 && o->rate > 0;
}

// Empties the cache folder that XDG_CACHE_HOME names.
void RemoveCache(const std::string& folder) {
  std::string cache = folder + "/Tarnavo3";
  for (const char* f : {"/gateway.sqlite3", "/gateway.sqlite3-wal", "/gateway.sqlite3-shm"}) {
    unlink((cache + f).c_str());
  }
  rmdir(cache.c_str());
}

// One cold refresh until full, at the default pacing; with_session: the quote service's path.
int ColdFull(const Options& o, const std::vector<std::string>& symbols, bool with_session) {
  fake::FakeUpstream upstream;
  upstream.SetLatencyMs(o.latency_ms);
  upstream.OfferYahooSession(with_session);
  if (!upstream.Start()) return 1;
  ServeProcess server;
  if (!server.Start(o.tnv, {"--port", "0", "--source", "yahoo", "--upstream",
                            "yahoo=" + upstream.Url("yahoo")})) {
    fprintf(stderr, "tnv serve did not start (%s)\n", o.tnv.c_str());
    return 1;
  }
  constexpr double kRefreshEvery = 5.0, kGiveUpAfter = 900.0;
  auto start = Clock::now();
  size_t missing = symbols.size();
  int refreshes = 0;
  double elapsed = 0;
  while (missing > 0 && elapsed < kGiveUpAfter) {
    if (refreshes > 0) std::this_thread::sleep_for(std::chrono::duration<double>(kRefreshEvery));
    missing = 0;
    Refresh(server.port(), symbols, &missing, kLibraryInFlight);
    ++refreshes;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  }
  printf("%s path: full after %.1f s (%d refreshes, %zu symbols still without a value); requests: "
         "%d chart, %d quote, %d session (cookie, consent, crumb), %d summary; server peak memory "
         "%.1f MB\n",
         with_session ? "quote service" : "chart", elapsed, refreshes, missing, upstream.Hits("yahoo"),
         upstream.Hits("yahoo_quote"), upstream.Hits("yahoo_session"), upstream.Hits("yahoo_summary"),
         server.StatusKb("VmHWM") / 1024.0);
  fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseArgs(argc, argv, &o)) {
    fprintf(stderr, "usage: tnv_gateway_bench [--clients N] [--symbols N] [--latency-ms N] "
                    "[--rounds N] [--rate N_PER_MINUTE] [--cold-full 1] [--tnv PATH]\n");
    return 2;
  }
  char folder[] = "/tmp/tnv-gateway-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  setenv("XDG_CACHE_HOME", folder, 1);

  std::vector<std::string> symbols;
  for (int i = 0; i < o.symbols; ++i) symbols.push_back("S" + std::to_string(1000 + i));
  if (o.cold_full != 0) {
    printf("one cold refresh of %d symbols at the default pacing, the service taking %d ms a "
           "reply\n", o.symbols, o.latency_ms);
    for (bool with_session : {true, false}) {
      RemoveCache(folder);
      if (ColdFull(o, symbols, with_session) != 0) return 1;
    }
    RemoveCache(folder);
    rmdir(folder);
    return 0;
  }
  fake::FakeUpstream upstream;
  upstream.SetLatencyMs(o.latency_ms);
  if (!upstream.Start()) {
    fprintf(stderr, "the stand-in service did not start\n");
    return 1;
  }
  ServeProcess server;
  if (!server.Start(o.tnv, {"--port", "0", "--source", "yahoo", "--upstream",
                            "yahoo=" + upstream.Url("yahoo"), "--rate",
                            "yahoo=" + std::to_string(o.rate) + "/min"})) {
    fprintf(stderr, "tnv serve did not start (%s)\n", o.tnv.c_str());
    return 1;
  }
  printf("%d clients refresh the same %d symbols at once through tnv serve; the service takes "
         "%d ms a reply, paced at %d requests a minute\n", o.clients, o.symbols, o.latency_ms, o.rate);
  for (int round = 1; round <= o.rounds; ++round) {
    int before = upstream.Hits("yahoo");
    std::vector<double> seconds(o.clients);
    std::vector<size_t> missing(o.clients);
    std::vector<std::thread> clients;
    for (int c = 0; c < o.clients; ++c) {
      clients.emplace_back([&, c] { seconds[c] = Refresh(server.port(), symbols, &missing[c]); });
    }
    for (std::thread& t : clients) t.join();
    std::sort(seconds.begin(), seconds.end());
    size_t without = 0;
    for (size_t m : missing) without += m;
    printf("round %d (%s cache): %d requests to the service; refresh time median %.2f s, worst "
           "%.2f s; %zu of %d symbol lines without a value\n",
           round, round == 1 ? "empty" : "warm", upstream.Hits("yahoo") - before,
           seconds[seconds.size() / 2], seconds.back(), without, o.clients * o.symbols);
    fflush(stdout);
  }
  printf("server peak memory (VmHWM): %.1f MB\n", server.StatusKb("VmHWM") / 1024.0);
  server.Stop();
  RemoveCache(folder);
  rmdir(folder);
  return 0;
}
