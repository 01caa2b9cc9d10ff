/*
 * Gives no logon entry on these systems: SetAutostart and StartInBackground change nothing and
 * return false with the service-manager text as the reason, and AutostartState returns the empty
 * text.
 */
#include "cli/autostart.h"

namespace tnvcli {

namespace {

constexpr char kUseServiceManager[] =
    "on Linux a service manager starts tnv serve at logon (a systemd user unit running "
    "tnv serve, stopped by SIGTERM)";

}  // namespace

bool SetAutostart(bool, const std::vector<std::string>&, std::string* message) {
  *message = kUseServiceManager;
  return false;
}

std::string AutostartState() { return ""; }

bool StartInBackground(const std::vector<std::string>&, std::string* message) {
  *message = kUseServiceManager;
  return false;
}

}  // namespace tnvcli
