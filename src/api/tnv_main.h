// The library's one exported function.
//
// TNVMain(function number, argument, buffer): the buffer has at least 252 bytes; the answer is
// a text of at most 250 characters written into it, positions 250 and 251 always zero. The
// return value is 1, or 0 for function numbers 2 to 26 whose symbol is not in the table.
//
// The argument is a NUL-terminated text (part 0) or null. The library cannot know how long
// the caller's argument is, so it reads nothing past part 0's NUL, with one exception:
// function -10 takes the name of its output file as part 1, the text after the first NUL when
// that NUL lies among the argument's first 255 bytes, read up to its own NUL. A caller of -10
// therefore always passes two parts, "URL" NUL "name" NUL (from VBA: url & Chr$(0) & name);
// without a name it ends the URL with two NULs, and the empty name means that nothing is
// fetched or written (answer "0").
//
// Threads: the library keeps process-wide state (the symbol table, the settings, the last
// message), so each call holds one process-wide lock from entry to return. Calls from several
// threads are safe and run one after another; a call waits while another one refreshes.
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

struct Globals;

// TNVMain over the given globals instead of the library's own: the fuzz harness runs the library
// on the in-memory test platform this way.
int32_t CallTNVMain(Globals& g, int32_t number, const char* argument, char* buffer);

// Makes the next obtainment of the per-call work buffer fail, for tests of that path.
void FailNextScratchForTesting();

}  // namespace tnv

#endif  // TNV_API_TNV_MAIN_H_
