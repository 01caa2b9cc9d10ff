// tnv serve [options]: the companion quote server (server/).
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/autostart.h"
#include "server/gateway/api_keys.h"
#include "server/gateway/source.h"
#include "server/gateway/user_files.h"

#include "server/gateway_options.h"
#include "server/server.h"
#include "server/stop_request.h"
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
    "Exit status: 0 stopped, 1 the data folder is malformed (--stop: no server of yours on\n"
    "the port), 2 bad arguments, 4 a port is taken, 5 a quote service lacks its key or the\n"
    "quote cache cannot be opened.";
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

// The services that take a key, for --save-key.
std::vector<std::string> KeyedServices() {
  std::vector<std::string> names;
  for (const std::string& name : gateway::SourceNames()) {
    if (gateway::FindSourceInfo(name)->key_variable != nullptr) names.push_back(name);
  }
  return names;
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

// The server's own options as given on the command line: those after "serve", without the
// ones that say how to start it (--autostart, --background).
std::vector<std::string> ServeArguments() {
  const std::vector<std::string>& all = ProgramArguments();
  std::vector<std::string> out;
  bool after_serve = false;
  for (size_t i = 0; i < all.size(); ++i) {
    const std::string& arg = all[i];
    if (!after_serve) {
      after_serve = arg == "serve";
    } else if (arg == "--autostart") {
      ++i;  // and its value
    } else if (arg != "--background" && arg.rfind("--autostart=", 0) != 0) {
      out.push_back(arg);
    }
  }
  return out;
}

int Autostart(const std::string& state) {
  std::string message;
  bool ok = SetAutostart(state == "on", ServeArguments(), &message);
  fprintf(ok ? stdout : stderr, "tnv serve: %s\n", message.c_str());
  return ok ? kExitOk : kExitFailure;
}

int Background() {
  std::string message;
  bool ok = StartInBackground(ServeArguments(), &message);
  fprintf(ok ? stdout : stderr, "tnv serve: %s\n", message.c_str());
  return ok ? kExitOk : kExitFailure;
}

int StopServer(int port) {
  if (serve::AskToStop(port)) return kExitOk;
  fprintf(stderr, "tnv serve: no server of yours takes stop requests on port %d\n", port);
  return kExitFailure;
}

int SaveKey(const std::string& name) {
  std::string line;
  std::getline(std::cin, line);
  std::string key = gateway::KeyLine(line);
  if (key.empty()) throw UsageError("no key on the first line of standard input");
  std::string path = gateway::KeyFilePath(name);
  std::string error;
  if (path.empty()) {
    error = "the user's folder is unknown";
  } else if (gateway::WriteKeyFile(path, key, &error)) {
    printf("tnv serve: the %s key is stored in %s\n", name.c_str(), path.c_str());
    return kExitOk;
  }
  fprintf(stderr, "tnv serve: %s\n", error.c_str());
  return kExitFailure;
}

}  // namespace

Command AddServeCommand(CLI::App* tnv) {
  auto options = std::make_shared<serve::ServeOptions>();
  options->data_dir = TNV_DEFAULT_DATA_DIR;
  CLI::App* command = tnv->add_subcommand("serve", "the companion quote server");
  command->footer(std::string("Stops on ") + serve::kHowToStop + ".\n" + kFooter);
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
  auto stop = std::make_shared<bool>(false);
  command->add_flag("--stop", *stop, "ask your server on --port to stop, and return (Windows)");
  auto autostart = std::make_shared<std::string>();
  command
      ->add_option("--autostart", *autostart,
                   "on: start tnv serve with the other options given here at logon, with no "
                   "window (Windows: an entry in your Startup folder); off: no longer")
      ->type_name("on|off")
      ->check(CLI::IsMember({"on", "off"}));
  auto background = std::make_shared<bool>(false);
  command->add_flag("--background", *background,
                    "start the server with no window, its output in the serve log, and return "
                    "(Windows)");
  auto save_key = std::make_shared<std::string>();
  command
      ->add_option("--save-key", *save_key,
                   "store a service's key, read from the first line of standard input, where "
                   "tnv serve finds it, readable by you alone, and return")
      ->type_name("NAME")
      ->check(CLI::IsMember(KeyedServices()));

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
                    "answer from the cache alone (" + gateway::DefaultCachePath() + ")")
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
  return {command, [options, stop, save_key, autostart, background]() {
            if (*stop) return StopServer(options->port);
            if (!autostart->empty()) return Autostart(*autostart);
            if (*background) return Background();
            if (!save_key->empty()) return SaveKey(*save_key);
            return static_cast<int>(serve::RunServer(*options));
          }};
}

}  // namespace tnvcli
