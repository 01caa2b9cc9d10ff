#include "cli/setting_store.h"

#include "wire/settings_sqlite.h"

namespace tnvcli {

bool StoreSetting(const std::string& name, tnv::ValueType type, const std::string& bytes,
                  std::string* reason) {
  if (tnv::posix::SqliteSetValue(name.c_str(), type, bytes.data(),
                                 static_cast<uint32_t>(bytes.size()))) {
    return true;
  }
  char path[tnv::posix::kDatabasePathRoom];
  if (!tnv::posix::SqliteDatabasePath(path, sizeof(path))) {
    *reason = "neither XDG_CONFIG_HOME nor HOME is set: the settings store has no place";
  } else {
    *reason = "cannot write " + name + " to " + path;
  }
  return false;
}

}  // namespace tnvcli
