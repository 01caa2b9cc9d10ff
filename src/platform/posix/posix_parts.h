// The pieces of PosixEnv that live in files of their own: the libcurl HTTP client, and the test
// hook of its temporary folder. (The SQLite emulation of the settings key has its own header,
// platform/posix/settings_sqlite.h.)
#ifndef TNV_PLATFORM_POSIX_POSIX_PARTS_H_
#define TNV_PLATFORM_POSIX_POSIX_PARTS_H_

#include <memory>

#include "platform/env.h"

namespace tnv {
namespace posix {

std::unique_ptr<HttpSession> OpenCurlSession(const char* user_agent);

// The shared temporary folder in which PosixEnv keeps a folder of the user's own when no
// variable names a temporary directory: /tmp unless a test names another.
void SetSharedTempForTesting(const char* folder);

}  // namespace posix
}  // namespace tnv

#endif  // TNV_PLATFORM_POSIX_POSIX_PARTS_H_
