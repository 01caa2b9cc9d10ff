// tnv serve [options]: the companion quote server (server/).
#include <memory>
#include <string>
#include <vector>

#include "server/gateway/source.h"
#include "server/gateway_options.h"
#include "server/server.h"
#include "cli/command_line.h"
#include "cli/commands.h"

#ifndef TNV_DEFAULT_DATA_DIR
#define TNV_DEFAULT_DATA_DIR "data"
#endif

namespace tnvcli {

namespace {

constexpr char kFooter[] =
    "Serves on 127.0.0.1 every outside service the library uses, from a data folder or, with\n"
    "--source, from public quote services (docs/server.md, \"Real quotes\"):\n"
    "  /q?f=TAGS&s=SYM+SYM   quotes (CSV)          /table.csv?...   historical prices\n"
    "  /settings             settings reply        /beta/tnvmgr.aspx[?cmd=content&id=Help|About]\n"
    "  /status               the sources' and symbols' state (JSON)\n"
    "The settings reply options apply at every refresh; a request to /settings may override "
    "them\nfor its own reply: /settings?cache=1&time=09:30.\n"
    "Stops on Ctrl-C (SIGINT) or SIGTERM. Exit status: 0 stopped, 1 the data folder is "
    "malformed,\n2 bad arguments, 4 a port is taken, 5 a quote service lacks its key or the "
    "quote cache\ncannot be opened.";
constexpr char kSettingsGroup[] = "Settings reply";
constexpr char kGatewayGroup[] = "Real quotes";

// The services as the help of --source lists them, with their keys' variables.
std::string ServiceList() {
  std::string list;
  for (const std::string& name : gateway::SourceNames()) {
    const gateway::SourceInfo* info = gateway::FindSourceInfo(name);
    list += ", " + name;
    if (info->key_variable != nullptr) list += std::string(" (key ") + info->key_variable + ")";
  }
  return list;
}

// The services' default pacing, per minute ("yahoo 120, ...") or their daily limits.
std::string PacingDefaults(bool daily) {
  std::string list;
  for (const std::string& name : gateway::SourceNames()) {
    const gateway::SourceInfo* info = gateway::FindSourceInfo(name);
    int n = daily ? info->per_day : info->per_minute;
    if (n > 0) list += (list.empty() ? "" : ", ") + name + " " + std::to_string(n);
  }
  return list;
}

// A check that runs the value through SetGatewayOption on a scratch copy.
CLI::Validator GatewayCheck(const std::string& name) {
  return CLI::Validator(
      [name](const std::string& value) {
        serve::ServeOptions scratch;
        std::string error;
        return serve::SetGatewayOption(&scratch, name, value, &error) ? std::string() : error;
      },
      "");
}

// An option of the gateway; repeating ones (NAME=VALUE for one service each) keep every value.
void AddGatewayOption(CLI::App* command, serve::ServeOptions* options, const std::string& name,
                      const char* type, const std::string& help, bool repeats) {
  auto store = [options, name](const std::string& value) {
    std::string ignored;
    serve::SetGatewayOption(options, name, value, &ignored);
  };
  CLI::Option* option;
  if (repeats) {
    option = command->add_option_function<std::vector<std::string>>(
        "--" + name,
        [store](const std::vector<std::string>& values) {
          for (const std::string& v : values) store(v);
        },
        help);
    option->allow_extra_args(false)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  } else {
    option = command->add_option_function<std::string>("--" + name, store, help);
  }
  option->type_name(type)->group(kGatewayGroup)->check(GatewayCheck(name));
}

// An option of the settings reply, checked and stored as a /settings query stores it.
void AddSettingsOption(CLI::App* command, serve::SettingsOptions* settings, const std::string& name,
                       const char* type, const std::string& help) {
  command
      ->add_option_function<std::string>(
          "--" + name,
          [settings, name](const std::string& value) {
            std::string ignored;
            serve::SetSettingsOption(settings, name, value, &ignored);
          },
          help)
      ->type_name(type)
      ->group(kSettingsGroup)
      ->check(CLI::Validator(
          [name](const std::string& value) {
            serve::SettingsOptions scratch;
            std::string error;
            return serve::SetSettingsOption(&scratch, name, value, &error) ? std::string() : error;
          },
          ""));
}

}  // namespace

Command AddServeCommand(CLI::App* tnv) {
  auto options = std::make_shared<serve::ServeOptions>();
  options->data_dir = TNV_DEFAULT_DATA_DIR;
  CLI::App* command = tnv->add_subcommand("serve", "the companion quote server");
  command->footer(kFooter);
  command
      ->add_option("--port", options->port, "port 0-65535 (0 picks a free one, printed at start)")
      ->capture_default_str()
      ->check(CLI::Range(0, 65535).description(""));
  command->add_option("--data", options->data_dir, "quotes.csv and history/SYMBOL.csv")
      ->type_name("DIR")
      ->capture_default_str();
  command->add_flag("--simulate", options->simulate,
                    "move prices by a small random walk on every quote request");
  command->add_option("--seed", options->seed, "seed of the random walk")->capture_default_str();
  command->add_flag("--verbose", options->verbose,
                    "one line per request on stderr, and per request to a quote service");

  serve::ServeOptions* o = options.get();
  AddGatewayOption(command, o, "source", "LIST",
                   "where quotes and history come from, in order (default file): file (the data "
                   "folder)" + ServiceList(),
                   false);
  AddGatewayOption(command, o, "upstream", "NAME=URL",
                   "another base address for a service (tests, mirrors, proxies)", true);
  AddGatewayOption(command, o, "rate", "NAME=N/min",
                   "the most requests a service gets a minute (default " + PacingDefaults(false) +
                       "); N/day sets a daily limit (" + PacingDefaults(true) + ")",
                   true);
  AddGatewayOption(command, o, "quote-ttl", "T", "a quote is asked for at most once per T (default 60s)",
                   false);
  AddGatewayOption(command, o, "history-ttl", "T",
                   "a history range is asked for at most once per T (default 12h)", false);
  AddGatewayOption(command, o, "answer-within", "T",
                   "a quote request is answered within T, from the cache (default 5s)", false);
  AddGatewayOption(command, o, "listen", "ADDR",
                   "the address to serve on (default 127.0.0.1; 0.0.0.0 serves the network, with "
                   "--allow)",
                   false);
  AddGatewayOption(command, o, "allow", "RANGES",
                   "who besides this machine may use the server: addresses or ranges "
                   "(192.168.1.0/24), comma-separated; needed with --listen; others get 403",
                   true);
  AddGatewayOption(command, o, "client-rate", "N/min",
                   "the most requests one client of --allow gets a minute (default 600); more get 429",
                   false);
  command->add_flag("--offline", o->gateway.offline,
                    "answer from the cache alone ($XDG_CACHE_HOME/Tarnavo3/gateway.sqlite3)")
      ->group(kGatewayGroup);

  serve::SettingsOptions* settings = &options->settings;
  command
      ->add_flag("--local", settings->local,
                 "switch the library's local source on, and serve the local quote protocol on "
                 "127.0.0.1:16239")
      ->group(kSettingsGroup);
  command->add_flag("--cache", settings->cache, "switch the quote cache file TNVCache.tmp on")
      ->group(kSettingsGroup);
  AddSettingsOption(command, settings, "log-level", "D",
                    "the library's logging level 0-9 (default 0: no log)");
  AddSettingsOption(command, settings, "time", "TEXT",
                    "time text of function 1001, at most 7 characters (default: keep)");
  AddSettingsOption(command, settings, "quote-url", "URL",
                    "quote-service URL stored as 0x35f0 (default: keep the stored one)");
  AddSettingsOption(command, settings, "lookup-url", "URL",
                    "stored as URLLOOKUP (default " + std::string(serve::kDefaultLookupUrl) + ")");
  AddSettingsOption(command, settings, "news-url", "URL",
                    "stored as RSSNEWS (default " + std::string(serve::kDefaultNewsUrl) + ")");
  return {command, [options]() { return serve::RunServer(*options); }};
}

}  // namespace tnvcli
