// tnv setting get NAME: function -9 reads a value as stored.
// tnv setting set NAME VALUE: writes the settings store directly (the library has no write
// function), through the store that the library itself uses. "0x35f0", the quote-service URL,
// is stored scrambled, as the settings reply stores it; every other name as a plain string.
#include <strings.h>

#include <cstdio>
#include <vector>

#include "platform/posix/settings_sqlite.h"
#include "support/buffer_sizes.h"
#include "support/scrambler.h"
#include "support/settings_record.h"
#include "support/settings_reply_fields.h"
#include "tnv/cli_args.h"
#include "tnv/commands.h"
#include "tnv/library.h"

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

constexpr size_t kMaxQuoteUrlLength = tnv::kMaxOverrideUrlLength;
constexpr size_t kQuoteUrlPadding = tnv::kOverridePadding;
constexpr size_t kMaxTextLength = tnv::kSettingBufferSize - 1;  // what function -9 reads back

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
  tnv::ValueType type = tnv::kValueString;
  std::string bytes;
  if (strcasecmp(name.c_str(), tnv::kSettingsRecordValue) == 0) {
    return UsageError("setting", "0x082b is the library's own settings record; change it through "
                                 "the settings service (tnv serve --log-level/--cache/--local/--time)",
                      kUsage);
  }
  if (strcasecmp(name.c_str(), tnv::kQuoteSourceValue) == 0) {
    bool tags = value.find("&f=") != std::string::npos || value.find("?f=") != std::string::npos;
    if (value.empty() || value.size() > kMaxQuoteUrlLength || !tags) {
      return UsageError("setting", "0x35f0 takes a quote-service URL of at most 125 characters "
                                   "with its tag list as \"?f=TAGS&\" or \"&f=TAGS&\"", kUsage);
    }
    type = tnv::kValueBinary;
    bytes = ScrambledForm(value + std::string(kQuoteUrlPadding, '\0'));
  } else {
    if (value.size() > kMaxTextLength || value.find('\0') != std::string::npos) {
      return UsageError("setting", "the value is longer than 1019 characters", kUsage);
    }
    bytes = value;  // the store keeps a string value with its NUL
  }
  if (!tnv::posix::SqliteSetValue(name.c_str(), type, bytes.data(),
                                  static_cast<uint32_t>(bytes.size()))) {
    char path[tnv::posix::kDatabasePathRoom];
    if (!tnv::posix::SqliteDatabasePath(path, sizeof(path))) {
      fprintf(stderr, "tnv setting: neither XDG_CONFIG_HOME nor HOME is set: the settings store "
                      "has no place\n");
    } else {
      fprintf(stderr, "tnv setting: cannot write %s to %s\n", name.c_str(), path);
    }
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
