// tnv setting get NAME: function -9 reads a value as stored.
// tnv setting set NAME VALUE: writes the settings store directly (the library has no write
// function). "0x35f0", the quote-service URL, is stored scrambled, as the settings reply
// stores it; every other name as a plain string.
#include <strings.h>

#include <cstdio>
#include <vector>

#include "support/scrambler.h"
#include "tnv/cli_args.h"
#include "tnv/commands.h"
#include "tnv/library.h"
#include "tnv/settings_file.h"

namespace tnvcli {

namespace {

constexpr char kUsage[] = "tnv setting get NAME [--unscramble] | tnv setting set NAME VALUE";
constexpr char kHelp[] =
    "get: prints the value as the library reads it (function -9); \"Err: registry\" when it is\n"
    "     missing. --unscramble decodes a scrambled value (0x35f0, 0x082b).\n"
    "set: stores a value for the library. 0x35f0 takes a quote-service URL (at most 125\n"
    "     characters, with \"?f=TAGS&\" or \"&f=TAGS&\", ending in the symbol key) and stores it scrambled;\n"
    "     URLSETTINGS, URLHISTORY, URLLOOKUP, RSSNEWS, URLHELP, URLABOUT, URLTNVMGR take a text.\n"
    "     The settings record 0x082b is written by the library itself.\n\n"
    "Values in use: URLSETTINGS (settings service, default http://127.0.0.1:16240/settings),\n"
    "URLHISTORY (historical prices, default http://127.0.0.1:16240), 0x35f0 (quote service).\n";

constexpr size_t kMaxQuoteUrlLength = 125;
constexpr size_t kQuoteUrlPadding = 50;  // the URL's NUL and 49 more zero bytes
constexpr size_t kMaxTextLength = 1019;  // what function -9 can read back

std::string ScrambledForm(const std::string& bytes) {
  std::vector<char> out(2 * bytes.size() + 5);
  tnv::Scramble(out.data(), bytes.data(), static_cast<uint32_t>(bytes.size()));
  return std::string(out.data(), 2 + 2 * bytes.size());
}

int Get(const std::string& name, bool unscramble) {
  CallResult r = Call(-9, name);
  if (r.text == "Err: registry") {
    fprintf(stderr, "tnv setting: %s is not stored (Err: registry)\n", name.c_str());
    return kExitFailure;
  }
  if (!unscramble) {
    printf("%s\n", r.text.c_str());
    return kExitOk;
  }
  std::vector<char> plain(r.text.size() / 2 + 2, '\0');
  tnv::Unscramble(plain.data(), r.text.c_str(), static_cast<uint32_t>(plain.size() - 1));
  printf("%s\n", plain.data());
  return kExitOk;
}

int Set(const std::string& name, const std::string& value) {
  uint32_t type = kRegSz;
  std::string bytes;
  if (strcasecmp(name.c_str(), "0x082b") == 0) {
    return UsageError("setting", "0x082b is the library's own settings record; change it through "
                                 "the settings service (tnv serve --log-level/--cache/--local/--time)",
                      kUsage);
  }
  if (strcasecmp(name.c_str(), "0x35f0") == 0) {
    bool tags = value.find("&f=") != std::string::npos || value.find("?f=") != std::string::npos;
    if (value.empty() || value.size() > kMaxQuoteUrlLength || !tags) {
      return UsageError("setting", "0x35f0 takes a quote-service URL of at most 125 characters "
                                   "with its tag list as \"?f=TAGS&\" or \"&f=TAGS&\"", kUsage);
    }
    type = kRegBinary;
    bytes = ScrambledForm(value + std::string(kQuoteUrlPadding, '\0'));
  } else {
    if (value.size() > kMaxTextLength || value.find('\0') != std::string::npos) {
      return UsageError("setting", "the value is longer than 1019 characters", kUsage);
    }
    bytes = value + std::string(1, '\0');
  }
  std::string error;
  if (!WriteStoredValue(name, type, bytes, &error)) {
    fprintf(stderr, "tnv setting: %s\n", error.c_str());
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace

int RunSetting(const Words& words) {
  CliArgs args;
  std::string error;
  if (!args.Parse(words, {}, {"unscramble"}, &error)) return UsageError("setting", error, kUsage);
  if (args.Has("help")) {
    printf("usage: %s\n\n%s", kUsage, kHelp);
    return kExitOk;
  }
  const Words& p = args.positional();
  if (p.size() == 2 && p[0] == "get" && !p[1].empty()) return Get(p[1], args.Has("unscramble"));
  if (p.size() == 3 && p[0] == "set" && !p[1].empty()) {
    if (args.Has("unscramble")) return UsageError("setting", "--unscramble belongs to get", kUsage);
    return Set(p[1], p[2]);
  }
  return UsageError("setting", "expected get NAME or set NAME VALUE", kUsage);
}

}  // namespace tnvcli
