// Where tnv setting set writes a value: the settings store that the library itself reads (the
// SQLite file on Linux, the registry key on Windows). setting_store_sqlite.cc and
// setting_store_registry.cc implement this.
#ifndef TNV_CLI_SETTING_STORE_H_
#define TNV_CLI_SETTING_STORE_H_

#include <string>

#include "wire/value_type.h"

namespace tnvcli {

// Writes value name with its bytes (a string value without its NUL); false with a reason that
// names the store.
bool StoreSetting(const std::string& name, tnv::ValueType type, const std::string& bytes,
                  std::string* reason);

}  // namespace tnvcli

#endif  // TNV_CLI_SETTING_STORE_H_
