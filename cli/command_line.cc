/*
 * Shapes the help of the tnv command line and turns failed parses into messages and exit statuses.
 * SetUpProgram installs one formatter, which later commands share, and requires exactly one
 * command. After a failed parse, ReportParseError walks down the chosen subcommands to the deepest
 * one and prints its full name, the error and its usage line. SetProgramArguments keeps argv,
 * without the program name, in a function-local static that ProgramArguments returns.
 */
#include "cli/command_line.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace tnvcli {

namespace {

// The deepest command that the parse reached: tnv, tnv setting, tnv setting get.
const CLI::App* Deepest(const CLI::App& tnv) {
  // Follows the first chosen subcommand at each level until a level has chosen none.
  const CLI::App* app = &tnv;
  for (std::vector<CLI::App*> chosen = app->get_subcommands(); !chosen.empty();
       chosen = app->get_subcommands()) {
    app = chosen.front();
  }
  return app;
}

// "tnv setting get" for the command get of tnv setting.
std::string FullName(const CLI::App* app) {
  std::string name = app->get_name();
  for (const CLI::App* up = app->get_parent(); up != nullptr; up = up->get_parent()) {
    name = up->get_name() + " " + name;
  }
  return name;
}

std::string UsageLine(const CLI::App* app) {
  // Only CLI11's own Formatter can build the usage line; any other formatter yields an empty line.
  // Trailing newlines and blanks are trimmed so the line fits the one-line report.
  auto formatter = std::dynamic_pointer_cast<CLI::Formatter>(app->get_formatter());
  std::string line = formatter != nullptr ? formatter->make_usage(app, FullName(app)) : "";
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  return line;
}

std::vector<std::string>& Arguments() {
  static std::vector<std::string> arguments;
  return arguments;
}

}  // namespace

// argv[0], the program's name, is skipped; a later call replaces the earlier list.
void SetProgramArguments(int argc, char** argv) { Arguments().assign(argv + 1, argv + argc); }

const std::vector<std::string>& ProgramArguments() { return Arguments(); }

void SetUpProgram(CLI::App* tnv) {
  auto formatter = std::make_shared<CLI::Formatter>();
  formatter->label("Usage", "usage");
  formatter->label("OPTIONS", "OPTIONS");
  formatter->column_width(24);
  // Commands made later share this formatter.
  tnv->formatter(formatter);
  tnv->require_subcommand(1);
}

int ReportParseError(const CLI::App& tnv, const CLI::ParseError& error) {
  // A request for help, whether for one command or for all, is not an error: the top-level help
  // goes to stdout with exit 0.
  if (dynamic_cast<const CLI::CallForHelp*>(&error) != nullptr ||
      dynamic_cast<const CLI::CallForAllHelp*>(&error) != nullptr) {
    fputs(tnv.help().c_str(), stdout);
    return kExitOk;
  }
  const CLI::App* command = Deepest(tnv);
  if (command == &tnv) {
    std::vector<std::string> rest = tnv.remaining();
    // At the top level, a leftover word that does not start with "-" is taken as an unknown
    // command name. A missing command alone prints the help with no error line.
    if (!rest.empty() && rest.front().compare(0, 1, "-") != 0) {
      fprintf(stderr, "tnv: unknown command %s\n\n%s", rest.front().c_str(), tnv.help().c_str());
    } else if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
      fputs(tnv.help().c_str(), stderr);
    } else {
      fprintf(stderr, "tnv: %s\n\n%s", error.what(), tnv.help().c_str());
    }
    return kExitUsage;
  }
  // Below the top level, the report names the full command path, e.g. "tnv setting get", both in
  // the message and in its --help hint.
  std::string name = FullName(command);
  fprintf(stderr, "%s: %s\n%s\n(%s --help for more)\n", name.c_str(), error.what(),
          UsageLine(command).c_str(), name.c_str());
  return kExitUsage;
}

}  // namespace tnvcli
