// Placeholder until the WinINet client lands: no session can be opened.
#include "platform/win32/win32_parts.h"

namespace tnv {
namespace win32 {

std::unique_ptr<HttpSession> OpenWinInetSession(const char*) { return nullptr; }

}  // namespace win32
}  // namespace tnv
