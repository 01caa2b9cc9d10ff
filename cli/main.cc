// tnv: the command-line front end of the library, and its companion quote server.
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"

int main(int argc, char** argv) {
  CLI::App tnv(
      "The command-line front end of the Tarnavo3 library, and its companion quote "
      "server.\nExit status: 0 done, 1 the call failed (unknown symbol, value not "
      "found), 2 bad arguments, 3 service unreachable.",
      "tnv");
  tnvcli::SetUpProgram(&tnv);
  tnvcli::SetProgramArguments(argc, argv);
  std::vector<tnvcli::Command> commands;
  for (tnvcli::Command (*add)(CLI::App*) :
       {tnvcli::AddQuoteCommand, tnvcli::AddHistoryCommand, tnvcli::AddPageCommand,
        tnvcli::AddFetchCommand, tnvcli::AddSettingCommand, tnvcli::AddCallCommand,
        tnvcli::AddServeCommand, tnvcli::AddStatusCommand}) {
    commands.push_back(add(&tnv));
  }
  try {
    tnv.parse(argc, argv);
    for (const tnvcli::Command& command : commands) {
      if (command.line->parsed()) return command.run();
    }
    return tnvcli::kExitUsage;
  } catch (const CLI::ParseError& error) {
    return tnvcli::ReportParseError(tnv, error);
  }
}
