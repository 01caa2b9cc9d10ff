// Direct access to the library's settings store from the end-to-end tests, around the
// library: the registry key HKEY_CURRENT_USER\SOFTWARE\KWR\Tarnavo3 on Windows, its SQLite
// emulation ($XDG_CONFIG_HOME/Tarnavo3/registry.sqlite3) on Linux.
#ifndef TNV_TESTS_HELPERS_STORE_ACCESS_H_
#define TNV_TESTS_HELPERS_STORE_ACCESS_H_

#include <cstdint>
#include <string>

#include "wire/scrambler.h"

namespace e2e {

constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegBinary = 3;

// Stores the bytes as they are (a string value's terminator must be part of bytes).
void PutStoredValue(const std::string& name, uint32_t type, const std::string& bytes);
// A string value as the library writes it: the text and its NUL.
inline void PutStoredString(const std::string& name, const std::string& text) {
  PutStoredValue(name, kRegSz, text + std::string(1, '\0'));
}
// Stores url as the settings reply does under "0x35f0": the URL, its NUL and 49 zero bytes,
// scrambled, as a binary value without terminator.
inline void StoreQuoteSource(const std::string& url) {
  std::string bytes = url + std::string(50, '\0');
  std::string scrambled(2 * bytes.size() + 5, '\0');
  tnv::Scramble(&scrambled[0], bytes.data(), static_cast<uint32_t>(bytes.size()));
  PutStoredValue("0x35f0", kRegBinary, scrambled.substr(0, 2 + 2 * bytes.size()));
}
// False when the value is missing; otherwise its type and exact bytes.
bool GetStoredValue(const std::string& name, uint32_t* type, std::string* bytes);
void DeleteStoredValue(const std::string& name);
// Removes every value of the key.
void ClearStoredValues();

}  // namespace e2e

#endif  // TNV_TESTS_HELPERS_STORE_ACCESS_H_
