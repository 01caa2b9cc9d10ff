// tnv serve [options]: the companion quote server (tools/serve).
#include <cstdio>

#include "serve/gateway_options.h"
#include "serve/server.h"
#include "tnv/cli_args.h"
#include "tnv/commands.h"

#ifndef TNV_DEFAULT_DATA_DIR
#define TNV_DEFAULT_DATA_DIR "data"
#endif

namespace tnvcli {

namespace {

constexpr char kUsage[] =
    "tnv serve [--port N] [--data DIR] [--local] [--simulate] [--seed N] [--verbose]\n"
    "          [--log-level D] [--cache] [--time TEXT] [--quote-url URL] [--lookup-url URL]\n"
    "          [--news-url URL] [--source LIST] [--upstream NAME=URL]... [--rate NAME=N/min]...\n"
    "          [--quote-ttl T] [--history-ttl T] [--answer-within T] [--offline] [--listen ADDR]";
constexpr char kHelp[] =
    "Serves on 127.0.0.1 every outside service the library uses, from a data folder:\n"
    "  /q?f=TAGS&s=SYM+SYM   quotes (CSV)          /table.csv?...   historical prices\n"
    "  /settings             settings reply        /beta/tnvmgr.aspx[?cmd=content&id=Help|About]\n\n"
    "  --port N        port (default 16240; 0 picks a free one, printed at start)\n"
    "  --data DIR      quotes.csv and history/SYMBOL.csv (default: the sample data)\n"
    "  --local         also serve the local quote protocol on 127.0.0.1:16239 and switch the\n"
    "                  library's local source on\n"
    "  --simulate      move prices by a small random walk on every quote request\n"
    "  --seed N        seed of the random walk (default 16240)\n"
    "  --verbose       one line per request on stderr (and per request to a quote service)\n"
    "Real quotes (see the README's \"Real quotes\"):\n"
    "  --source LIST   where quotes and history come from, in order (default file): file (the\n"
    "                  data folder), yahoo, twelvedata (key: TWELVEDATA_API_KEY), ecb\n"
    "  --upstream NAME=URL  another base address for a service (tests, mirrors, proxies)\n"
    "  --rate NAME=N/min    the most requests a service gets (yahoo 120, twelvedata 8, ecb 10)\n"
    "  --quote-ttl T   a quote is asked for at most once per T (default 60s)\n"
    "  --history-ttl T a history range at most once per T (default 12h)\n"
    "  --answer-within T  a quote request is answered within T from the cache (default 5s)\n"
    "  --offline       answer from the cache alone ($XDG_CACHE_HOME/Tarnavo3/gateway.sqlite3)\n"
    "  --listen ADDR   the address to serve on (default 127.0.0.1; 0.0.0.0 serves the network)\n"
    "  /status answers the sources' and symbols' state as JSON.\n"
    "Settings reply (every refresh applies it):\n"
    "  --log-level D   the library's logging level 0-9 (default 0: no log)\n"
    "  --cache         switch the quote cache file TNVCache.tmp on (default off)\n"
    "  --time TEXT     time text of function 1001, at most 7 characters (default: keep)\n"
    "  --quote-url URL quote-service URL stored as 0x35f0 (default: keep the stored one)\n"
    "  --lookup-url URL  stored as URLLOOKUP (default https://finance.yahoo.com/q?s=)\n"
    "  --news-url URL    stored as RSSNEWS (default https://finance.yahoo.com/rss/headline?s=)\n"
    "A request to /settings may override these for its own reply: /settings?cache=1&time=09:30.\n"
    "Stops on Ctrl-C (SIGINT) or SIGTERM.\n";

}  // namespace

int RunServe(const Words& all_words) {
  CliArgs args;
  std::string error;
  serve::ServeOptions options;
  // The options that may repeat, taken in their order.
  Words words;
  for (size_t i = 0; i < all_words.size(); ++i) {
    if ((all_words[i] == "--upstream" || all_words[i] == "--rate") && i + 1 < all_words.size()) {
      if (!serve::SetGatewayOption(&options, all_words[i].substr(2), all_words[i + 1], &error)) {
        return UsageError("serve", error, kUsage);
      }
      ++i;
    } else {
      words.push_back(all_words[i]);
    }
  }
  if (!args.Parse(words, {"port", "data", "seed", "log-level", "time", "quote-url", "lookup-url", "news-url",
                          "source", "quote-ttl", "history-ttl", "answer-within", "listen"},
                  {"local", "simulate", "verbose", "cache", "offline"}, &error)) {
    return UsageError("serve", error, kUsage);
  }
  if (args.Has("help")) {
    printf("usage: %s\n\n%s", kUsage, kHelp);
    return kExitOk;
  }
  if (!args.positional().empty()) return UsageError("serve", "unexpected " + args.positional()[0], kUsage);
  for (const char* name : {"source", "quote-ttl", "history-ttl", "answer-within", "listen", "offline"}) {
    if (args.Has(name) && !serve::SetGatewayOption(&options, name, args.Get(name), &error)) {
      return UsageError("serve", error, kUsage);
    }
  }
  long number = 0;
  if (args.Has("port")) {
    if (!ParseInt(args.Get("port"), 0, 65535, &number)) return UsageError("serve", "--port takes 0 to 65535", kUsage);
    options.port = static_cast<int>(number);
  }
  if (args.Has("seed")) {
    if (!ParseInt(args.Get("seed"), 0, 2147483647L, &number)) return UsageError("serve", "--seed takes a number", kUsage);
    options.seed = static_cast<uint32_t>(number);
  }
  options.data_dir = args.GetOr("data", TNV_DEFAULT_DATA_DIR);
  options.simulate = args.Has("simulate");
  options.verbose = args.Has("verbose");
  for (const char* name : {"log-level", "time", "quote-url", "lookup-url", "news-url", "cache", "local"}) {
    if (args.Has(name) && !serve::SetSettingsOption(&options.settings, name, args.Get(name), &error)) {
      return UsageError("serve", error, kUsage);
    }
  }
  return serve::RunServer(options);
}

}  // namespace tnvcli
