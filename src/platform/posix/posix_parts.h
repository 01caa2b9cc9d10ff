// The piece of PosixEnv that lives in a file of its own: the libcurl HTTP client. (The SQLite
// emulation of the settings key has its own header, platform/posix/settings_sqlite.h.)
#ifndef TNV_PLATFORM_POSIX_POSIX_PARTS_H_
#define TNV_PLATFORM_POSIX_POSIX_PARTS_H_

#include <memory>

#include "platform/env.h"

namespace tnv {
namespace posix {

std::unique_ptr<HttpSession> OpenCurlSession(const char* user_agent);

}  // namespace posix
}  // namespace tnv

#endif  // TNV_PLATFORM_POSIX_POSIX_PARTS_H_
