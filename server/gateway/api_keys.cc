#include "server/gateway/api_keys.h"

#include <cstdlib>

#include "server/gateway/user_files.h"

namespace gateway {

std::string KeyLine(const std::string& text) {
  size_t end = text.find_first_of("\r\n");
  std::string line = text.substr(0, end);
  size_t first = line.find_first_not_of(" \t");
  size_t last = line.find_last_not_of(" \t");
  return first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
}

bool LoadKey(const std::string& name, const char* variable, std::string* key, std::string* error) {
  key->clear();
  if (variable != nullptr) {
    const char* value = getenv(variable);
    if (value != nullptr && value[0] != '\0') {
      *key = KeyLine(value);
      return true;
    }
  }
  std::string path = KeyFilePath(name);
  if (path.empty()) return true;
  return ReadKeyFile(path, key, error);
}

std::string HideKeys(std::string text, const std::map<std::string, std::string>& keys) {
  static const std::string kMask = "***";
  for (const auto& key : keys) {
    const std::string& k = key.second;
    if (k.empty()) continue;
    for (size_t at = text.find(k); at != std::string::npos; at = text.find(k, at + kMask.size())) {
      text.replace(at, k.size(), kMask);
    }
  }
  return text;
}

}  // namespace gateway
