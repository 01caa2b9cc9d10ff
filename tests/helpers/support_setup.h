// What the logging and settings end-to-end tests prepare before they load the library: the
// stored settings record with a chosen logging level, a settings exchange that fails at once,
// and the process environment that the library reads.
#ifndef TNV_TESTS_HELPERS_SUPPORT_SETUP_H_
#define TNV_TESTS_HELPERS_SUPPORT_SETUP_H_

#include <cstring>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cstdlib>
#endif

#include "helpers/store_access.h"
#include "wire/scrambler.h"
#include "wire/settings_record.h"

namespace e2e {

// A settings URL on a port where nothing listens: the first settings exchange fails at once.
constexpr const char* kClosedSettingsUrl = "http://127.0.0.1:1/settings";

// Stores a 60-byte settings record with level at byte 4, scrambled as the library stores it
// (REG_BINARY, 122 characters, no NUL), and points the settings exchange at a closed port.
inline void StoreSettingsRecord(int level) {
  unsigned char record[tnv::kSettingsRecordSize] = {};
  record[tnv::kRecordLogLevel] = static_cast<unsigned char>(level);
  memcpy(record + tnv::kRecordTimeText, "09:30:00", tnv::kRecordTimeTextWidth);
  char scrambled[2 * tnv::kSettingsRecordSize + 5];
  tnv::Scramble(scrambled, record, sizeof(record));
  PutStoredValue(tnv::kSettingsRecordValue, kRegBinary, std::string(scrambled, 122));
  PutStoredString("URLSETTINGS", kClosedSettingsUrl);
}

// Sets (or, with null, removes) a variable of this process, which the library shares.
inline void SetEnv(const char* name, const char* value) {
#if defined(_WIN32)
  SetEnvironmentVariableA(name, value);
#else
  if (value == nullptr) {
    unsetenv(name);
  } else {
    setenv(name, value, 1);
  }
#endif
}

// Restores a variable of this process when the test ends.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
#if defined(_WIN32)
    char buf[4096];
    DWORD n = GetEnvironmentVariableA(name, buf, sizeof(buf));
    had_ = n > 0 && n < sizeof(buf);
    if (had_) saved_.assign(buf, n);
#else
    const char* v = getenv(name);
    had_ = v != nullptr;
    if (had_) saved_ = v;
#endif
    SetEnv(name, value);
  }
  ~ScopedEnv() { SetEnv(name_.c_str(), had_ ? saved_.c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::string saved_;
  bool had_ = false;
};

}  // namespace e2e

#endif  // TNV_TESTS_HELPERS_SUPPORT_SETUP_H_
