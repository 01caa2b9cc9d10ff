// Two processes write settings at once, each 10,000 values with reads in between: one through
// the library's settings store, the other as the tnv program writes (tnv setting set calls the
// store's SQLite layer directly, without the library's context). Nothing
// is lost, no write fails (no "database is locked" reaches a caller) and no read fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/env.h"
#include "wire/settings_sqlite.h"
#include "helpers/stress_util.h"
#include "support/settings_store.h"
#include "helpers/fresh_settings.h"

namespace tnv {
namespace {

constexpr int kWrites = 10000;
constexpr int32_t kRoom = 64;

std::string Name(char writer, int i) {
  char name[16];
  snprintf(name, sizeof(name), "%c%05d", writer, i);
  return name;
}

std::string Value(char writer, int i) {
  char value[40];
  snprintf(value, sizeof(value), "value %d of writer %c", i * 7, writer);
  return value;
}

// Reads a value back through the library; empty when the read failed.
std::string Read(CSettingsStore& store, const std::string& name) {
  char out[kRoom];
  if (!store.ReadValue(name.c_str(), out, kRoom, false)) return "";
  return std::string(out, strnlen(out, kRoom));
}

// One writer: every value written, then read back, and every tenth time a value of the other
// writer read as well. Returns 0, or the number of the first step that failed.
int Writer(char writer, bool through_tnv, int count) {
  CSettingsStore store(Env::Default());
  const char other = writer == 'L' ? 'T' : 'L';
  for (int i = 0; i < count; ++i) {
    const std::string name = Name(writer, i);
    const std::string value = Value(writer, i);
    bool written;
    if (through_tnv) {
      written = posix::SqliteSetValue(name.c_str(), kValueString, value.data(),
                                      static_cast<uint32_t>(value.size()));
    } else {
      written = store.WriteString(name.c_str(), value.c_str());
    }
    if (!written) {
      fprintf(stderr, "writer %c: write %d failed\n", writer, i);
      return 1;
    }
    if (Read(store, name) != value) {
      fprintf(stderr, "writer %c: read %d failed\n", writer, i);
      return 2;
    }
    if (i % 10 == 0) {
      // The other writer's value may not be there yet; when it is, it is whole.
      char out[kRoom];
      std::string theirs = Name(other, i / 2);
      if (store.ReadValue(theirs.c_str(), out, kRoom, false) &&
          std::string(out, strnlen(out, kRoom)) != Value(other, i / 2)) {
        fprintf(stderr, "writer %c: read of %s gave a wrong value\n", writer, theirs.c_str());
        return 3;
      }
    }
  }
  return 0;
}

class SettingsWriters : public FreshSettingsTest {};

TEST_F(SettingsWriters, TwoProcessesLoseNothing) {
  const int count = stress::Scaled(kWrites);
  // The store exists before the race, as it does once the library has run.
  CSettingsStore store(Env::Default());
  ASSERT_TRUE(store.WriteString("URLHELP", "http://127.0.0.1:16240/beta/tnvmgr.aspx"));

  pid_t library = stress::Spawn([&] { return Writer('L', false, count); });
  pid_t tnv = stress::Spawn([&] { return Writer('T', true, count); });
  EXPECT_EQ(stress::WaitExit(library), 0);
  EXPECT_EQ(stress::WaitExit(tnv), 0);

  int missing = 0;
  for (char writer : {'L', 'T'}) {
    for (int i = 0; i < count; ++i) {
      if (Read(store, Name(writer, i)) != Value(writer, i)) ++missing;
    }
  }
  EXPECT_EQ(missing, 0);
}

}  // namespace
}  // namespace tnv
