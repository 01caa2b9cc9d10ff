// tnv: the command-line front end of the library, and its companion quote server.
#include <cstdio>
#include <cstring>

#include "tnv/cli_args.h"
#include "tnv/commands.h"

namespace {

constexpr char kUsage[] =
    "usage: tnv COMMAND [ARGS] (tnv COMMAND --help for details)\n\n"
    "  quote SYMBOL... [--fields LIST] [--csv|--json]   refresh and print quotes\n"
    "  history SYMBOL FROM TO [--row R --col C]          historical prices\n"
    "  page URL --find N:TEXT [--then N:TEXT]            a value from a web page\n"
    "  fetch URL FILE                                    save a URL to a file\n"
    "  setting get NAME | setting set NAME VALUE         the library's settings\n"
    "  call NUMBER [ARG] [--part1 TEXT] [--buffer-hex HEX]  any raw TNVMain call\n"
    "  serve [OPTIONS]                                   the companion quote server\n";

struct Command {
  const char* name;
  int (*run)(const tnvcli::Words&);
};

constexpr Command kCommands[] = {
    {"quote", tnvcli::RunQuote}, {"history", tnvcli::RunHistory}, {"page", tnvcli::RunPage},
    {"fetch", tnvcli::RunFetch}, {"setting", tnvcli::RunSetting}, {"call", tnvcli::RunCall},
    {"serve", tnvcli::RunServe}};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "help") == 0) {
    fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? tnvcli::kExitUsage : tnvcli::kExitOk;
  }
  tnvcli::Words words(argv + 2, argv + argc);
  for (const Command& c : kCommands) {
    if (strcmp(argv[1], c.name) == 0) return c.run(words);
  }
  fprintf(stderr, "tnv: unknown command %s\n%s", argv[1], kUsage);
  return tnvcli::kExitUsage;
}
