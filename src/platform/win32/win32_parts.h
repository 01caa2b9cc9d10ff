// The pieces of WindowsEnv that live in files of their own: the WinINet HTTP client and the
// registry key of the settings store.
#ifndef TNV_PLATFORM_WIN32_WIN32_PARTS_H_
#define TNV_PLATFORM_WIN32_WIN32_PARTS_H_

#include <memory>

#include "platform/env.h"

namespace tnv {
namespace win32 {

std::unique_ptr<HttpSession> OpenWinInetSession(const char* user_agent);

bool RegistrySetValue(const char* name, ValueType type, const void* data, uint32_t size);
bool RegistryQueryValue(const char* name, void* out, uint32_t* size);
bool RegistryValueExists(const char* name);
// Why the last operation of this thread could not use the key (see Env::SettingsProblem).
uint32_t RegistryProblem(char* out, uint32_t room);

}  // namespace win32
}  // namespace tnv

#endif  // TNV_PLATFORM_WIN32_WIN32_PARTS_H_
