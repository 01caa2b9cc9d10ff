// The settings key on Windows: HKEY_CURRENT_USER\SOFTWARE\KWR\Tarnavo3, the one place where
// the DLLs (both widths) and tnv.exe keep the library's settings. The key is opened (and
// created when missing) for every access and closed again. String values are REG_SZ and are
// stored with their terminator; scrambled values are REG_BINARY.
#ifndef TNV_WIRE_SETTINGS_REGISTRY_H_
#define TNV_WIRE_SETTINGS_REGISTRY_H_

#include <cstdint>

#include "wire/value_type.h"

namespace tnv {
namespace win32 {

// The key's path under HKEY_CURRENT_USER.
constexpr char kRegistryKeyPath[] = "SOFTWARE\\KWR\\Tarnavo3";

// Writes a value. For kValueString the data is the text without its NUL and the value is kept
// with its NUL.
bool RegistrySetValue(const char* name, ValueType type, const void* data, uint32_t size);
// Reads a value. *size holds the room of out on entry and the data size on success. False when
// the key cannot be opened, the value is missing or its data is larger than the room.
bool RegistryQueryValue(const char* name, void* out, uint32_t* size);
// True when the value exists, whatever its size.
bool RegistryValueExists(const char* name);
// Why the last operation of this thread could not use the key ("HKEY_CURRENT_USER\...: error
// N: text") into out (room bytes), its length answered; the empty text when it could, or when
// the value was merely missing.
uint32_t RegistryProblem(char* out, uint32_t room);

}  // namespace win32
}  // namespace tnv

#endif  // TNV_WIRE_SETTINGS_REGISTRY_H_
