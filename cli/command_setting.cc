// tnv setting get NAME: function -9 reads a value as stored.
// tnv setting set NAME VALUE: writes the settings store directly (the library has no write
// function), through the store that the library itself uses. "0x35f0", the quote-service URL,
// is stored scrambled, as the settings reply stores it; every other name as a plain string.
#include <strings.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "wire/buffer_sizes.h"
#include "wire/scrambler.h"
#include "wire/settings_record.h"
#include "wire/settings_reply_fields.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/library.h"
#include "cli/setting_store.h"

namespace tnvcli {

namespace {

constexpr char kFooter[] =
    "Values in use: URLSETTINGS (settings service, default http://127.0.0.1:16240/settings),\n"
    "URLHISTORY (historical prices, default http://127.0.0.1:16240), 0x35f0 (quote service).";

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
    throw UsageError(
        "0x082b is the library's own settings record; change it through the "
        "settings service (tnv serve --log-level/--cache/--local/--time)");
  }
  if (strcasecmp(name.c_str(), tnv::kQuoteSourceValue) == 0) {
    bool tags = value.find("&f=") != std::string::npos || value.find("?f=") != std::string::npos;
    if (value.empty() || value.size() > kMaxQuoteUrlLength || !tags) {
      throw UsageError(
          "0x35f0 takes a quote-service URL of at most 125 characters with its tag "
          "list as \"?f=TAGS&\" or \"&f=TAGS&\"");
    }
    type = tnv::kValueBinary;
    bytes = ScrambledForm(value + std::string(kQuoteUrlPadding, '\0'));
  } else {
    if (value.size() > kMaxTextLength || value.find('\0') != std::string::npos) {
      throw UsageError("the value is longer than 1019 characters");
    }
    bytes = value;  // the store keeps a string value with its NUL
  }
  std::string reason;
  if (!StoreSetting(name, type, bytes, &reason)) {
    fprintf(stderr, "tnv setting: %s\n", reason.c_str());
    return kExitFailure;
  }
  return kExitOk;
}

struct SettingArgs {
  std::string name;
  std::string value;
  bool unscramble = false;
};

}  // namespace

Command AddSettingCommand(CLI::App* tnv) {
  auto args = std::make_shared<SettingArgs>();
  CLI::App* setting = tnv->add_subcommand("setting", "the library's settings");
  setting->footer(kFooter);
  setting->require_subcommand(1);
  CLI::App* get = setting->add_subcommand("get", "print a value as the library reads it (-9)");
  get->footer("Prints \"Err: registry\" (exit status 1) when the value is missing.");
  get->add_option("NAME", args->name, "the value's name")->required();
  get->add_flag("--unscramble", args->unscramble, "decode a scrambled value (0x35f0, 0x082b)");
  CLI::App* set = setting->add_subcommand("set", "store a value for the library");
  set->footer(
      "0x35f0 takes a quote-service URL (at most 125 characters, with \"?f=TAGS&\" or\n"
      "\"&f=TAGS&\", ending in the symbol key) and stores it scrambled; URLSETTINGS, URLHISTORY,\n"
      "URLLOOKUP, RSSNEWS, URLHELP, URLABOUT, URLTNVMGR take a text. The settings record 0x082b\n"
      "is written by the library itself.");
  set->add_option("NAME", args->name, "the value's name")->required();
  set->add_option("VALUE", args->value, "the value")->required();
  return {setting, [args, get]() {
            if (args->name.empty()) throw UsageError("empty NAME");
            return get->parsed() ? Get(args->name, args->unscramble) : Set(args->name, args->value);
          }};
}

}  // namespace tnvcli
