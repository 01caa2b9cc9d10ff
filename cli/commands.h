// The commands of the tnv program. Each adds itself to the program's command line with its
// arguments and options, and returns the function that runs it once the line is parsed. That
// function answers the exit status (command_line.h); it throws a UsageError for arguments
// that it refuses before making any call.
#ifndef TNV_CLI_COMMANDS_H_
#define TNV_CLI_COMMANDS_H_

#include <CLI/CLI.hpp>
#include <functional>

namespace tnvcli {

struct Command {
  const CLI::App* line;      // the command's part of the command line
  std::function<int()> run;  // valid once the line is parsed
};

Command AddQuoteCommand(CLI::App* tnv);
Command AddHistoryCommand(CLI::App* tnv);
Command AddPageCommand(CLI::App* tnv);
Command AddFetchCommand(CLI::App* tnv);
Command AddSettingCommand(CLI::App* tnv);
Command AddCallCommand(CLI::App* tnv);
Command AddServeCommand(CLI::App* tnv);
Command AddStatusCommand(CLI::App* tnv);

}  // namespace tnvcli

#endif  // TNV_CLI_COMMANDS_H_
