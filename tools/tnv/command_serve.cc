// tnv serve [options]: the companion quote server (tools/serve).
#include <memory>
#include <string>

#include "serve/server.h"
#include "tnv/command_line.h"
#include "tnv/commands.h"

#ifndef TNV_DEFAULT_DATA_DIR
#define TNV_DEFAULT_DATA_DIR "data"
#endif

namespace tnvcli {

namespace {

constexpr char kFooter[] =
    "Serves on 127.0.0.1 every outside service the library uses, from a data folder:\n"
    "  /q?f=TAGS&s=SYM+SYM   quotes (CSV)          /table.csv?...   historical prices\n"
    "  /settings             settings reply        /beta/tnvmgr.aspx[?cmd=content&id=Help|About]\n"
    "The settings reply options apply at every refresh; a request to /settings may override "
    "them\nfor its own reply: /settings?cache=1&time=09:30.\n"
    "Stops on Ctrl-C (SIGINT) or SIGTERM. Exit status: 0 stopped, 1 the data folder is "
    "malformed,\n2 bad arguments, 4 a port is taken.";
constexpr char kSettingsGroup[] = "Settings reply";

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
  command->add_flag("--verbose", options->verbose, "one line per request on stderr");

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
