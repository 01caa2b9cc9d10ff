#include "cli/setting_store.h"

#include "wire/settings_registry.h"

namespace tnvcli {

bool StoreSetting(const std::string& name, tnv::ValueType type, const std::string& bytes,
                  std::string* reason) {
  if (tnv::win32::RegistrySetValue(name.c_str(), type, bytes.data(),
                                   static_cast<uint32_t>(bytes.size()))) {
    return true;
  }
  char problem[512];
  tnv::win32::RegistryProblem(problem, sizeof(problem));
  *reason = "cannot write " + name + (problem[0] != '\0' ? ": " + std::string(problem) : "");
  return false;
}

}  // namespace tnvcli
