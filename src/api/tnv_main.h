// The library's one exported function.
//
// TNVMain(function number, argument, buffer): the buffer has at least 252 bytes; the answer is
// a text of at most 250 characters written into it, positions 250 and 251 always zero. The
// return value is 1, or 0 for function numbers 2 to 26 whose symbol is not in the table.
#ifndef TNV_API_TNV_MAIN_H_
#define TNV_API_TNV_MAIN_H_

#include <cstdint>

#include "wire/buffer_sizes.h"

#if defined(_WIN32)
#define TNV_CALL __stdcall
#define TNV_EXPORT
#else
#define TNV_CALL
#define TNV_EXPORT __attribute__((visibility("default")))
#endif

extern "C" TNV_EXPORT int32_t TNV_CALL TNVMain(int32_t number, const char* argument, char* buffer);

namespace tnv {

// Makes the next obtainment of the per-call work buffer fail, for tests of that path.
void FailNextScratchForTesting();

}  // namespace tnv

#endif  // TNV_API_TNV_MAIN_H_
