// tnv serve [options]: the companion quote server (tools/serve).
#include <cstdio>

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
    "          [--news-url URL]";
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
    "  --verbose       one line per request on stderr\n"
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

int RunServe(const Words& words) {
  CliArgs args;
  std::string error;
  if (!args.Parse(words, {"port", "data", "seed", "log-level", "time", "quote-url", "lookup-url", "news-url"},
                  {"local", "simulate", "verbose", "cache"}, &error)) {
    return UsageError("serve", error, kUsage);
  }
  if (args.Has("help")) {
    printf("usage: %s\n\n%s", kUsage, kHelp);
    return kExitOk;
  }
  if (!args.positional().empty()) return UsageError("serve", "unexpected " + args.positional()[0], kUsage);
  serve::ServeOptions options;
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
