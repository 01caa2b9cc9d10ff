// tnv serve at logon, with no console window (Windows): an entry in the user's Startup folder
// starts `tnv.exe serve --background ARGS`, which starts the server again with no window, its
// output appended to the serve log, and returns. autostart_posix.cc (where a service manager
// does this instead) and autostart_win32.cc implement this.
#ifndef TNV_CLI_AUTOSTART_H_
#define TNV_CLI_AUTOSTART_H_

#include <string>
#include <vector>

namespace tnvcli {

// Writes (on) or removes (off) the logon entry; serve_args are the server's options (a data
// folder among them made absolute). message says what was done, or why it failed.
bool SetAutostart(bool on, const std::vector<std::string>& serve_args, std::string* message);

// The logon entry's state for tnv status: "on: PATH", "off", or the empty text where there is
// no such entry.
std::string AutostartState();

// Starts this program again as `serve serve_args` with no window, its output appended to the
// serve log; false with a reason when it could not.
bool StartInBackground(const std::vector<std::string>& serve_args, std::string* message);

}  // namespace tnvcli

#endif  // TNV_CLI_AUTOSTART_H_
