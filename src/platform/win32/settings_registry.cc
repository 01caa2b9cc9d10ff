// Placeholder until the registry store lands: the key cannot be opened.
#include "platform/win32/win32_parts.h"

namespace tnv {
namespace win32 {

bool RegistrySetValue(const char*, ValueType, const void*, uint32_t) { return false; }
bool RegistryQueryValue(const char*, void*, uint32_t*) { return false; }

}  // namespace win32
}  // namespace tnv
