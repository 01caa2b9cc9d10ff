// The gateway's files in the user's folders, and the protection of a service's key file.
//   Linux:   the quote cache $XDG_CACHE_HOME/Tarnavo3/gateway.sqlite3 (~/.cache/... without the
//            variable); key files $XDG_CONFIG_HOME/Tarnavo3/NAME.key (~/.config/...), plain text
//            in a regular file of the user's own that nobody else may read (mode 600).
//   Windows: %LOCALAPPDATA%\Tarnavo3\gateway.sqlite3, the serve log serve.log and key files
//            NAME.key beside it; a key file holds the key encrypted for the user by the system
//            (DPAPI), so that only the user, logged on on this machine, can read it, wherever the
//            file is copied and whatever its folder's permissions.
// A key is never logged or shown. user_files_posix.cc and user_files_win32.cc implement this.
#ifndef TNV_SERVER_GATEWAY_USER_FILES_H_
#define TNV_SERVER_GATEWAY_USER_FILES_H_

#include <string>

namespace gateway {

// The quote cache's place; empty when the user's folder is unknown (no variable set).
std::string DefaultCachePath();
// The serve log's place (the output of a server started with no console); empty as above.
std::string ServeLogPath();
// The key file's place for source name; empty as above.
std::string KeyFilePath(const std::string& name);

// Creates every missing folder of path's parent, for the user alone where the system allows.
bool MakeParents(const std::string& path);

// The key in the file at path: true with the key (its first line, trimmed), or with the empty
// text when there is no file; false, with a reason that names the file but never its content,
// for a file that others may read or that cannot be read.
bool ReadKeyFile(const std::string& path, std::string* key, std::string* error);
// Stores key in the file at path (replacing one), protected as above; false with a reason.
bool WriteKeyFile(const std::string& path, const std::string& key, std::string* error);

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_USER_FILES_H_
