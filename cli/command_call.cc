// tnv call N [ARG] [--part1 TEXT] [--buffer-hex HEX]: any raw call of TNVMain.
#include <cstdio>
#include <memory>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/library.h"

namespace tnvcli {

namespace {

constexpr char kFooter[] =
    "Calls TNVMain(NUMBER, ARGUMENT, buffer) and prints the result text, then the return value.\n\n"
    "Numbers: -13 empty the table, -12 count, -11 delete caches, -10 URL to file, -9 read a\n"
    "setting, -2 ready, -1 version, 0 last message, 1 refresh, 2-42 quote fields, 1001 time\n"
    "text, 1019 delete caches, 1020 page value, 1022 historical cell, 1101 local version.";


// Decodes the hex two digits at a time into raw bytes, refusing an odd length or more than
// kBufferSize bytes; e.g. "41ff" becomes the two bytes 0x41 0xFF, and an empty string gives an
// empty buffer.
bool DecodeHex(const std::string& hex, std::string* out) {
  if (hex.size() % 2 != 0 || hex.size() / 2 > kBufferSize) return false;
  out->clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    long byte = 0;
    std::string pair = hex.substr(i, 2);
    char* end = nullptr;
    byte = strtol(pair.c_str(), &end, 16);
    // strtol would accept a sign or a leading blank (a pair "-1" parses to -1 with end at the
    // NUL), so those first characters are refused here; end not at the NUL catches a non-hex digit
    // such as "4g".
    if (*end != '\0' || pair[0] == '-' || pair[0] == '+' || pair[0] == ' ') return false;
    out->push_back(static_cast<char>(byte));
  }
  return true;
}

struct CallArgs {
  int32_t number = 0;
  std::string argument;
  std::string part1;
  std::string buffer_hex;
};

}  // namespace

Command AddCallCommand(CLI::App* tnv) {
  // Shared so that the parsed values outlive this function: CLI11 writes into them at parse time,
  // and the returned lambda reads them when the command runs.
  auto args = std::make_shared<CallArgs>();
  CLI::App* call = tnv->add_subcommand("call", "any raw TNVMain call");
  call->footer(kFooter);
  call->add_option("NUMBER", args->number, "the function number")->required();
  CLI::Option* argument =
      call->add_option("ARGUMENT", args->argument, "the argument; without it, a null pointer");
  CLI::Option* part1 =
      call->add_option("--part1", args->part1,
                       "appends a NUL and TEXT to the argument (function -10 takes the file "
                       "name there)")
          ->needs(argument);
  CLI::Option* buffer_hex =
      call->add_option("--buffer-hex", args->buffer_hex,
                       "fills the start of the 252-byte buffer before the call (functions "
                       "1020 and 1022 read it)")
          ->type_name("HEX");
  // Runs after the parse; a malformed --buffer-hex is thrown as a UsageError before any library
  // call is made.
  return {call, [args, argument, part1, buffer_hex]() {
            std::string buffer;
            if (buffer_hex->count() != 0 && !DecodeHex(args->buffer_hex, &buffer)) {
              throw UsageError("--buffer-hex takes pairs of hexadecimal digits, at most 252 bytes");
            }
            std::string text = args->argument;
            // Joins argument, NUL and part1; e.g. "a.htm" and "x" give the 7 bytes a.htm\0x.
            // --part1 needs ARGUMENT, so the text never starts with the NUL alone.
            if (part1->count() != 0) text += std::string(1, '\0') + args->part1;
            // The last parameter is true when ARGUMENT was not given at all, the case its help
            // text calls a null pointer; an empty ARGUMENT is still passed as text.
            CallResult r = Call(args->number, text, buffer, argument->count() == 0);
            printf("%s\nreturn value: %d\n", r.text.c_str(), r.value);
            return kExitOk;
          }};
}

}  // namespace tnvcli
