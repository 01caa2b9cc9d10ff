// tnv call N [ARG] [--part1 TEXT] [--buffer-hex HEX]: any raw call of TNVMain.
#include <cstdio>

#include "tnv/cli_args.h"
#include "tnv/commands.h"
#include "tnv/library.h"

namespace tnvcli {

namespace {

constexpr char kUsage[] = "tnv call NUMBER [ARGUMENT] [--part1 TEXT] [--buffer-hex HEX]";
constexpr char kHelp[] =
    "Calls TNVMain(NUMBER, ARGUMENT, buffer) and prints the result text, then the return\n"
    "value. Without ARGUMENT the argument is a null pointer. --part1 appends a NUL and TEXT\n"
    "to the argument (function -10 takes the file name there). --buffer-hex fills the start\n"
    "of the 252-byte buffer before the call (functions 1020 and 1022 read it).\n\n"
    "Numbers: -13 empty the table, -12 count, -11 delete caches, -10 URL to file, -9 read a\n"
    "setting, -2 ready, -1 version, 0 last message, 1 refresh, 2-42 quote fields, 1001 time\n"
    "text, 1019 delete caches, 1020 page value, 1022 historical cell, 1101 local version.\n";


bool DecodeHex(const std::string& hex, std::string* out) {
  if (hex.size() % 2 != 0 || hex.size() / 2 > kBufferSize) return false;
  out->clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    long byte = 0;
    std::string pair = hex.substr(i, 2);
    char* end = nullptr;
    byte = strtol(pair.c_str(), &end, 16);
    if (*end != '\0' || pair[0] == '-' || pair[0] == '+' || pair[0] == ' ') return false;
    out->push_back(static_cast<char>(byte));
  }
  return true;
}

}  // namespace

int RunCall(const Words& words) {
  CliArgs args;
  std::string error;
  if (!args.Parse(words, {"part1", "buffer-hex"}, {}, &error)) return UsageError("call", error, kUsage);
  if (args.Has("help")) {
    printf("usage: %s\n\n%s", kUsage, kHelp);
    return kExitOk;
  }
  const Words& p = args.positional();
  long number = 0;
  if (p.empty() || p.size() > 2 || !ParseInt(p[0], -2147483647L - 1, 2147483647L, &number)) {
    return UsageError("call", "expected a function number and at most one argument", kUsage);
  }
  if (args.Has("part1") && p.size() < 2) return UsageError("call", "--part1 needs an ARGUMENT", kUsage);
  std::string buffer;
  if (args.Has("buffer-hex") && !DecodeHex(args.Get("buffer-hex"), &buffer)) {
    return UsageError("call", "--buffer-hex takes pairs of hexadecimal digits, at most 252 bytes", kUsage);
  }
  std::string argument = p.size() == 2 ? p[1] : "";
  if (args.Has("part1")) argument += std::string(1, '\0') + args.Get("part1");
  CallResult r = Call(static_cast<int32_t>(number), argument, buffer, p.size() < 2);
  printf("%s\nreturn value: %d\n", r.text.c_str(), r.value);
  return kExitOk;
}

}  // namespace tnvcli
