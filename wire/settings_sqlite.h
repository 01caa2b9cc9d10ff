// The settings key on Linux: one SQLite database per user stands in for the registry key
// HKEY_CURRENT_USER\SOFTWARE\KWR\Tarnavo3, so that several processes share the values as they
// share the registry on Windows.
//
// File: $XDG_CONFIG_HOME/Tarnavo3/registry.sqlite3, or $HOME/.config/Tarnavo3/registry.sqlite3
// when XDG_CONFIG_HOME is unset or empty; the folders and the file are created on first use, as
// RegCreateKeyExA creates the key. A value's data is the byte image the registry would hold: a
// string value with its terminating NUL, a scrambled value without one. Value names compare
// case-insensitively. Every operation opens the database, runs one statement with bound
// parameters and closes it again; a busy timeout makes a second process wait instead of fail.
#ifndef TNV_WIRE_SETTINGS_SQLITE_H_
#define TNV_WIRE_SETTINGS_SQLITE_H_

#include <cstdint>

#include "wire/value_type.h"

namespace tnv {
namespace posix {

// The room of a database path, its NUL included.
constexpr uint32_t kDatabasePathRoom = 4096;
// How long an operation waits for a database that another process holds, at most.
constexpr int kBusyTimeoutMs = 10000;

// Sets the busy timeout of the operations of this process (kBusyTimeoutMs unless a test lowers
// it, so that it sees the bound hold without waiting it out).
void SqliteSetBusyTimeout(int milliseconds);

// Writes a value. For kValueString the data is the text without its NUL and the value is kept
// with its NUL. A name that is stored already keeps its spelling.
bool SqliteSetValue(const char* name, ValueType type, const void* data, uint32_t size);
// Reads a value. *size holds the room of out on entry and the data size on success. False when
// the database cannot be opened, the value is missing or its data is larger than the room.
bool SqliteQueryValue(const char* name, void* out, uint32_t* size);
// True when the value exists, whatever its size.
bool SqliteValueExists(const char* name);
// Why the last operation of the calling thread could not use the database ("PATH: reason");
// the empty text when it could, or when the value was merely missing.
const char* SqliteLastProblem();
// The path of the database file into out (room bytes), for messages; nothing is created.
// False when neither variable is set or the path does not fit.
bool SqliteDatabasePath(char* out, uint32_t room);

}  // namespace posix
}  // namespace tnv

#endif  // TNV_WIRE_SETTINGS_SQLITE_H_
