// Writes a value of the library's settings store on Linux, beside the library: the SQLite
// emulation of the registry key HKEY_CURRENT_USER\SOFTWARE\KWR\Tarnavo3 at
// $XDG_CONFIG_HOME/Tarnavo3/registry.sqlite3 ($HOME/.config/... when XDG_CONFIG_HOME is unset).
#ifndef TNV_TOOLS_TNV_SETTINGS_FILE_H_
#define TNV_TOOLS_TNV_SETTINGS_FILE_H_

#include <cstdint>
#include <string>

namespace tnvcli {

constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegBinary = 3;

// The database file, or "" when neither variable is set.
std::string SettingsFilePath();

// Stores bytes under name with the registry type; false with a message on failure.
bool WriteStoredValue(const std::string& name, uint32_t type, const std::string& bytes,
                      std::string* error);

}  // namespace tnvcli

#endif  // TNV_TOOLS_TNV_SETTINGS_FILE_H_
