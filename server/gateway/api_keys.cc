#include "server/gateway/api_keys.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace gateway {

namespace {

constexpr size_t kMaxKeyFile = 4096;

std::string Trimmed(const std::string& text) {
  size_t end = text.find_first_of("\r\n");
  std::string line = text.substr(0, end);
  size_t first = line.find_first_not_of(" \t");
  size_t last = line.find_last_not_of(" \t");
  return first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
}

}  // namespace

std::string KeyFilePath(const std::string& name) {
  const char* config = getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] != '\0') return std::string(config) + "/Tarnavo3/" + name + ".key";
  const char* home = getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/Tarnavo3/" + name + ".key";
  return "";
}

bool LoadKey(const std::string& name, const char* variable, std::string* key, std::string* error) {
  key->clear();
  if (variable != nullptr) {
    const char* value = getenv(variable);
    if (value != nullptr && value[0] != '\0') {
      *key = Trimmed(value);
      return true;
    }
  }
  std::string path = KeyFilePath(name);
  if (path.empty()) return true;
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    *error = "cannot read the key file " + path + ": " + strerror(errno);
    return false;
  }
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!ok) {
    *error = "the key file " + path + " is not a regular file";
  } else if (st.st_uid != geteuid()) {
    *error = "the key file " + path + " belongs to another user";
    ok = false;
  } else if ((st.st_mode & 077) != 0) {
    *error = "the key file " + path + " may be read by others (chmod 600 " + path + ")";
    ok = false;
  }
  std::string text;
  if (ok) {
    char buffer[kMaxKeyFile];
    ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n < 0) {
      *error = "cannot read the key file " + path;
      ok = false;
    } else {
      text.assign(buffer, static_cast<size_t>(n));
    }
  }
  close(fd);
  if (ok) *key = Trimmed(text);
  return ok;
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
