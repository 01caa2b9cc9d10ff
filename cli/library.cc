#include "cli/library.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "api/tnv_main.h"

namespace tnvcli {

CallResult Call(int32_t number, const std::string& argument, const std::string& buffer_in,
                bool null_argument) {
  char buffer[kBufferSize] = {};
  memcpy(buffer, buffer_in.data(), std::min<size_t>(buffer_in.size(), sizeof(buffer)));
  // The argument with a NUL behind its last part, so that the library finds every terminator.
  std::vector<char> arg(argument.begin(), argument.end());
  arg.push_back('\0');
  CallResult r;
  r.value = TNVMain(number, null_argument ? nullptr : arg.data(), buffer);
  r.text.assign(buffer, strnlen(buffer, sizeof(buffer)));
  return r;
}

std::string LastMessage() { return Call(0, "", "", true).text; }

}  // namespace tnvcli
