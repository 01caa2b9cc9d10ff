#include "cli/library.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/command_line.h"
#include "cli/library_entry.h"

namespace tnvcli {

CallResult Call(int32_t number, const std::string& argument, const std::string& buffer_in,
                bool null_argument) {
  char buffer[kBufferSize] = {};
  memcpy(buffer, buffer_in.data(), std::min<size_t>(buffer_in.size(), sizeof(buffer)));
  // The argument ends with an empty part (two NULs behind the text), so that a function that
  // reads the part after the last one given finds it empty, inside the argument.
  std::vector<char> arg(argument.begin(), argument.end());
  arg.push_back('\0');
  arg.push_back('\0');
  CallResult r;
  std::string error;
  TnvMainFunction tnv_main = LibraryEntry(&error);
  if (tnv_main == nullptr) {
    fprintf(stderr, "tnv: %s\n", error.c_str());
    exit(kExitFailure);
  }
  r.value = tnv_main(number, null_argument ? nullptr : arg.data(), buffer);
  r.text.assign(buffer, strnlen(buffer, sizeof(buffer)));
  return r;
}

std::string LastMessage() { return Call(0, "", "", true).text; }

}  // namespace tnvcli
