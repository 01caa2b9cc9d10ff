// The tnv program's one way into the library: TNVMain, as a spreadsheet calls it.
#ifndef TNV_CLI_LIBRARY_H_
#define TNV_CLI_LIBRARY_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "wire/buffer_sizes.h"

namespace tnvcli {

struct CallResult {
  int32_t value = 0;
  std::string text;  // the buffer up to its first NUL
};

// The caller's buffer of every call.
constexpr size_t kBufferSize = tnv::kResultBufferSize;

// Calls TNVMain with a 252-byte buffer whose first bytes are buffer_in (zero after them).
// argument holds the argument's bytes, parts separated by NUL bytes; null_argument passes a
// null pointer instead.
CallResult Call(int32_t number, const std::string& argument, const std::string& buffer_in = "",
                bool null_argument = false);

constexpr char kUnreachable[] = "Server unreachable. Check Internet connection.";

// The library's last message (function 0); non-empty once a connection failed.
std::string LastMessage();

}  // namespace tnvcli

#endif  // TNV_CLI_LIBRARY_H_
