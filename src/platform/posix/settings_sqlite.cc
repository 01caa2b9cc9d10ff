// Placeholder until the SQLite emulation of the settings key lands: the key cannot be opened.
#include "platform/posix/posix_parts.h"

namespace tnv {
namespace posix {

bool SqliteSetValue(const char*, ValueType, const void*, uint32_t) { return false; }
bool SqliteQueryValue(const char*, void*, uint32_t*) { return false; }

}  // namespace posix
}  // namespace tnv
