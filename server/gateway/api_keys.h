// A source's key: from its environment variable, or else from the file
// $XDG_CONFIG_HOME/Tarnavo3/NAME.key (~/.config/... without XDG_CONFIG_HOME), which must be a
// regular file of the user's own that nobody else may read. A key is never logged or shown.
#ifndef TNV_SERVER_GATEWAY_API_KEYS_H_
#define TNV_SERVER_GATEWAY_API_KEYS_H_

#include <map>
#include <string>

namespace gateway {

// The key file's place for source name; empty when neither variable is set.
std::string KeyFilePath(const std::string& name);

// True with the key, or true with an empty key when there is none; false, with a reason that
// names the file but never its content, for a key file that others may read, that belongs to
// someone else or that cannot be read.
bool LoadKey(const std::string& name, const char* variable, std::string* key, std::string* error);

// text with each non-empty key of keys (by source) written as "***"; the search goes on after
// each mask, so a key made of "*" is masked once, like any other.
std::string HideKeys(std::string text, const std::map<std::string, std::string>& keys);

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_API_KEYS_H_
