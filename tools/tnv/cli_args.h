// Command-line arguments of one tnv command: its options (--name VALUE or --flag) and its
// positional words, with the checks every command shares.
#ifndef TNV_TOOLS_TNV_CLI_ARGS_H_
#define TNV_TOOLS_TNV_CLI_ARGS_H_

#include <map>
#include <set>
#include <string>
#include <vector>

namespace tnvcli {

// Exit statuses of every command.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;      // the call was made and failed (unknown symbol, no value)
constexpr int kExitUsage = 2;        // bad arguments
constexpr int kExitUnreachable = 3;  // the service could not be reached

class CliArgs {
 public:
  // valued: the options that take a value; flags: those that do not. "--help" is always a
  // flag. False, with a message, for an unknown option or a missing value.
  bool Parse(const std::vector<std::string>& words, const std::set<std::string>& valued,
             const std::set<std::string>& flags, std::string* error);

  bool Has(const std::string& option) const { return values_.count(option) != 0; }
  const std::string& Get(const std::string& option) const { return values_.at(option); }
  std::string GetOr(const std::string& option, const std::string& fallback) const {
    return Has(option) ? Get(option) : fallback;
  }
  const std::vector<std::string>& positional() const { return positional_; }

 private:
  std::map<std::string, std::string> values_;
  std::vector<std::string> positional_;
};

// Prints "tnv COMMAND: message" and the usage line on stderr; returns kExitUsage.
int UsageError(const char* command, const std::string& message, const char* usage);

// Parses a whole decimal number within [low, high].
bool ParseInt(const std::string& text, long low, long high, long* value);

}  // namespace tnvcli

#endif  // TNV_TOOLS_TNV_CLI_ARGS_H_
