// Where the tnv program finds the library's TNVMain: linked into the program on Linux; on
// Windows in Tarnavo3_x64.dll beside tnv.exe, loaded at the first call (so that tnv serve runs
// without it). library_linked.cc and library_win32.cc implement this.
#ifndef TNV_CLI_LIBRARY_ENTRY_H_
#define TNV_CLI_LIBRARY_ENTRY_H_

#include <cstdint>
#include <string>

#include "api/tnv_main.h"

namespace tnvcli {

using TnvMainFunction = int32_t(TNV_CALL*)(int32_t number, const char* argument, char* buffer);

// The entry point; null, with a reason naming the library file, when it cannot be loaded.
TnvMainFunction LibraryEntry(std::string* error);

}  // namespace tnvcli

#endif  // TNV_CLI_LIBRARY_ENTRY_H_
