// The tnv program's command line: its exit statuses, and how a command line that names no
// valid call is reported.
#ifndef TNV_CLI_COMMAND_LINE_H_
#define TNV_CLI_COMMAND_LINE_H_

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace tnvcli {

// Exit statuses of every command.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;      // the call was made and failed (unknown symbol, no value)
constexpr int kExitUsage = 2;        // bad arguments
constexpr int kExitUnreachable = 3;  // the service could not be reached

// A command's check of its arguments that failed after the parse: thrown before any call,
// reported like a parse error.
inline CLI::ValidationError UsageError(const std::string& message) {
  return CLI::ValidationError(message);
}

// The tnv program's command line, with help texts in tnv's style ("usage: tnv ...").
void SetUpProgram(CLI::App* tnv);

// The program's arguments as given (without the program's name), for a command that starts
// the program again with them.
void SetProgramArguments(int argc, char** argv);
const std::vector<std::string>& ProgramArguments();

// Reports a failed parse (or a UsageError) on stderr as "tnv COMMAND: message", with the
// usage line of the command that was being parsed, and returns kExitUsage; a request for help
// prints the help of that command on stdout and returns kExitOk. argv[1] names an unknown
// command when no command was recognised.
int ReportParseError(const CLI::App& tnv, const CLI::ParseError& error);

}  // namespace tnvcli

#endif  // TNV_CLI_COMMAND_LINE_H_
