// A source's key: from its environment variable, or else from its key file in the user's
// folder (user_files.h says where, and how the file is kept from other users). A key is never
// logged or shown.
#ifndef TNV_SERVER_GATEWAY_API_KEYS_H_
#define TNV_SERVER_GATEWAY_API_KEYS_H_

#include <map>
#include <string>

namespace gateway {

// True with the key, or true with an empty key when there is none; false, with a reason that
// names the file but never its content, for a key file that others may read, that belongs to
// someone else or that cannot be read.
bool LoadKey(const std::string& name, const char* variable, std::string* key, std::string* error);

// text with each non-empty key of keys (by source) written as "***"; the search goes on after
// each mask, so a key made of "*" is masked once, like any other.
std::string HideKeys(std::string text, const std::map<std::string, std::string>& keys);

// A key as given: the first line of text without blanks around it.
std::string KeyLine(const std::string& text);

}  // namespace gateway

#endif  // TNV_SERVER_GATEWAY_API_KEYS_H_
