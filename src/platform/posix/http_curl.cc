// Placeholder until the libcurl client lands: no session can be opened.
#include "platform/posix/posix_parts.h"

namespace tnv {
namespace posix {

std::unique_ptr<HttpSession> OpenCurlSession(const char*) { return nullptr; }

}  // namespace posix
}  // namespace tnv
