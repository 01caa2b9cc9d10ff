#include "wire/settings_registry.h"

#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace tnv {
namespace win32 {

namespace {

// The error of the last operation of this thread that could not use the key; ERROR_SUCCESS
// after one that could, or whose value was merely missing.
thread_local LONG t_problem = ERROR_SUCCESS;

// Records a failed open or write of the key.
bool Failed(LONG status) {
  t_problem = status;
  return false;
}

// The open key; closed when destroyed.
class Key {
 public:
  Key() {
    DWORD disposition = 0;
    t_problem = RegCreateKeyExA(HKEY_CURRENT_USER, kRegistryKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_ALL_ACCESS, nullptr, &key_, &disposition);
    if (t_problem != ERROR_SUCCESS) key_ = nullptr;
  }
  ~Key() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

bool RegistrySetValue(const char* name, ValueType type, const void* data, uint32_t size) {
  if (type != kValueString) {
    Key key;
    if (key.get() == nullptr) return false;
    LONG status = RegSetValueExA(key.get(), name, 0, REG_BINARY,
                                 static_cast<const BYTE*>(data), size);
    return status == ERROR_SUCCESS || Failed(status);
  }
  // The registry is handed the text and its NUL, so every Windows (and Wine) stores exactly
  // those bytes; the copy makes sure the terminator is there whatever follows the text.
  if (size >= 0x7FFFFFFFu) return false;
  BYTE* image = static_cast<BYTE*>(malloc(size + 1));
  if (image == nullptr) return false;
  if (size > 0) memcpy(image, data, size);
  image[size] = 0;
  bool ok = false;
  {
    Key key;
    if (key.get() != nullptr) {
      LONG status = RegSetValueExA(key.get(), name, 0, REG_SZ, image, size + 1);
      ok = status == ERROR_SUCCESS || Failed(status);
    }
  }
  free(image);
  return ok;
}

bool RegistryQueryValue(const char* name, void* out, uint32_t* size) {
  Key key;
  if (key.get() == nullptr) return false;
  DWORD type = 0;
  DWORD room = *size;
  // Data larger than room fails with ERROR_MORE_DATA.
  if (RegQueryValueExA(key.get(), name, nullptr, &type, static_cast<BYTE*>(out), &room) !=
      ERROR_SUCCESS) {
    return false;
  }
  if (room > *size) return false;
  *size = room;
  return true;
}

bool RegistryValueExists(const char* name) {
  Key key;
  if (key.get() == nullptr) return false;
  // Without a data buffer the query succeeds for a value of any size.
  return RegQueryValueExA(key.get(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

uint32_t RegistryProblem(char* out, uint32_t room) {
  if (room == 0) return 0;
  out[0] = '\0';
  if (t_problem == ERROR_SUCCESS) return 0;
  int n = snprintf(out, room, "HKEY_CURRENT_USER\\%s: error %ld: ", kRegistryKeyPath,
                   static_cast<long>(t_problem));
  if (n < 0 || static_cast<uint32_t>(n) >= room) return static_cast<uint32_t>(strlen(out));
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, static_cast<DWORD>(t_problem), 0, out + n,
                                room - static_cast<uint32_t>(n), nullptr);
  out[n + static_cast<int>(length)] = '\0';
  // The system's text ends in CR LF; the log adds its own.
  size_t end = strlen(out);
  while (end > 0 && (out[end - 1] == '\r' || out[end - 1] == '\n' || out[end - 1] == ' ')) {
    out[--end] = '\0';
  }
  return static_cast<uint32_t>(end);
}

}  // namespace win32
}  // namespace tnv
