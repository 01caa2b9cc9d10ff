// The pieces of WindowsEnv that live in files of their own: the WinINet HTTP client, and the
// registry key of the settings store (in the wire library, shared with tnv.exe).
#ifndef TNV_PLATFORM_WIN32_WIN32_PARTS_H_
#define TNV_PLATFORM_WIN32_WIN32_PARTS_H_

#include <memory>

#include "platform/env.h"
#include "wire/settings_registry.h"

namespace tnv {
namespace win32 {

std::unique_ptr<HttpSession> OpenWinInetSession(const char* user_agent);

}  // namespace win32
}  // namespace tnv

#endif  // TNV_PLATFORM_WIN32_WIN32_PARTS_H_
