// Direct access to the library's settings store from the end-to-end tests, around the
// library: the registry key HKEY_CURRENT_USER\SOFTWARE\KWR\Tarnavo3 on Windows, its SQLite
// emulation ($XDG_CONFIG_HOME/Tarnavo3/registry.sqlite3) on Linux.
#ifndef TNV_TESTS_E2E_STORE_ACCESS_H_
#define TNV_TESTS_E2E_STORE_ACCESS_H_

#include <cstdint>
#include <string>

namespace e2e {

constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegBinary = 3;

// Stores the bytes as they are (a string value's terminator must be part of bytes).
void PutStoredValue(const std::string& name, uint32_t type, const std::string& bytes);
// A string value as the library writes it: the text and its NUL.
inline void PutStoredString(const std::string& name, const std::string& text) {
  PutStoredValue(name, kRegSz, text + std::string(1, '\0'));
}
// False when the value is missing; otherwise its type and exact bytes.
bool GetStoredValue(const std::string& name, uint32_t* type, std::string* bytes);
void DeleteStoredValue(const std::string& name);
// Removes every value of the key.
void ClearStoredValues();

}  // namespace e2e

#endif  // TNV_TESTS_E2E_STORE_ACCESS_H_
