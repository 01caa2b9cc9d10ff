#include "tnv/cli_args.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace tnvcli {

bool CliArgs::Parse(const std::vector<std::string>& words, const std::set<std::string>& valued,
                    const std::set<std::string>& flags, std::string* error) {
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w.size() > 2 && w[0] == '-' && w[1] == '-') {
      std::string name = w.substr(2);
      if (name == "help" || flags.count(name) != 0) {
        values_[name] = "";
      } else if (valued.count(name) != 0) {
        if (i + 1 >= words.size()) {
          *error = "option --" + name + " needs a value";
          return false;
        }
        values_[name] = words[++i];
      } else {
        *error = "unknown option " + w;
        return false;
      }
    } else {
      positional_.push_back(w);
    }
  }
  return true;
}

int UsageError(const char* command, const std::string& message, const char* usage) {
  fprintf(stderr, "tnv %s: %s\nusage: %s\n(tnv %s --help for more)\n", command, message.c_str(),
          usage, command);
  return kExitUsage;
}

bool ParseInt(const std::string& text, long low, long high, long* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long v = strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < low || v > high) return false;
  *value = v;
  return true;
}

}  // namespace tnvcli
