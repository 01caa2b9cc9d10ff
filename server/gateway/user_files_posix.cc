#include "server/gateway/user_files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "server/gateway/api_keys.h"

namespace gateway {

namespace {

constexpr size_t kMaxKeyFile = 4096;

// $VARIABLE/rest, or $HOME/home_rest when the variable is unset or empty; empty without both.
std::string UserPath(const char* variable, const char* home_folder, const std::string& rest) {
  const char* base = getenv(variable);
  if (base != nullptr && base[0] != '\0') return std::string(base) + "/" + rest;
  const char* home = getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/" + home_folder + "/" + rest;
  return "";
}

}  // namespace

std::string DefaultCachePath() {
  return UserPath("XDG_CACHE_HOME", ".cache", "Tarnavo3/gateway.sqlite3");
}

std::string ServeLogPath() { return UserPath("XDG_CACHE_HOME", ".cache", "Tarnavo3/serve.log"); }

std::string KeyFilePath(const std::string& name) {
  return UserPath("XDG_CONFIG_HOME", ".config", "Tarnavo3/" + name + ".key");
}

bool MakeParents(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    std::string folder = path.substr(0, slash);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool ReadKeyFile(const std::string& path, std::string* key, std::string* error) {
  key->clear();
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
  if (ok) *key = KeyLine(text);
  return ok;
}

bool WriteKeyFile(const std::string& path, const std::string& key, std::string* error) {
  if (!MakeParents(path)) {
    *error = "cannot create the folder of " + path + ": " + strerror(errno);
    return false;
  }
  // A new file of mode 600 in place of the old one, so that the key is never readable by
  // others, not even for a moment.
  std::string part = path + ".part";
  unlink(part.c_str());
  int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = "cannot write " + part + ": " + strerror(errno);
    return false;
  }
  std::string line = key + "\n";
  bool ok = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ok = close(fd) == 0 && ok;
  if (!ok || rename(part.c_str(), path.c_str()) != 0) {
    *error = "cannot write " + path + ": " + strerror(errno);
    unlink(part.c_str());
    return false;
  }
  return true;
}

}  // namespace gateway
