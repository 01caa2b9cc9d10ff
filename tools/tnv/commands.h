// The commands of the tnv program; each takes the words after its name and returns the exit
// status (cli_args.h).
#ifndef TNV_TOOLS_TNV_COMMANDS_H_
#define TNV_TOOLS_TNV_COMMANDS_H_

#include <string>
#include <vector>

namespace tnvcli {

using Words = std::vector<std::string>;

int RunQuote(const Words& words);
int RunHistory(const Words& words);
int RunPage(const Words& words);
int RunFetch(const Words& words);
int RunSetting(const Words& words);
int RunCall(const Words& words);
int RunServe(const Words& words);

}  // namespace tnvcli

#endif  // TNV_TOOLS_TNV_COMMANDS_H_
