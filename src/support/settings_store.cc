#include "support/settings_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/env.h"
#include "support/log.h"
#include "wire/scrambler.h"

namespace tnv {

namespace {

constexpr const char* kReadFailure = "Err: registry";
constexpr const char* kProblemPrefix = "Settings store not usable, working on with defaults: ";
// The longest data whose work buffer (2 * length + 5 bytes and one more) fits 31 bits.
constexpr uint32_t kMaxScrambledLength = 0x3FFFFFF0u;

// Copies text into out (capacity bytes) followed by NULs up to capacity bytes; a text too long
// for that keeps its first capacity - 1 characters, so out always ends in a NUL.
void CopyTerminated(char* out, const char* text, int32_t capacity) {
  size_t room = static_cast<size_t>(capacity);
  strncpy(out, text, room - 1);
  out[room - 1] = '\0';
}

}  // namespace

void CSettingsStore::ReportProblem() {
  char why[sizeof(reported_)];
  if (env_->SettingsProblem(why, sizeof(why)) == 0) {
    reported_[0] = '\0';
    return;
  }
  if (log_ == nullptr || strcmp(why, reported_) == 0) return;
  memcpy(reported_, why, sizeof(reported_));
  char line[sizeof(reported_) + 64];
  snprintf(line, sizeof(line), "%s%s", kProblemPrefix, why);
  log_->LogText(1, line);
}

bool CSettingsStore::WriteString(const char* name, const char* text) {
  bool ok = env_->SetValue(name, kValueString, text, static_cast<uint32_t>(strlen(text)));
  if (!ok) ReportProblem();
  return ok;
}

bool CSettingsStore::WriteScrambled(const char* name, const void* data, uint32_t length) {
  // The scrambled text must be measurable in 32 bits and allocatable on a 32-bit host.
  if (length > kMaxScrambledLength) return false;
  uint32_t room = 2u * length + 5u;
  char* work = static_cast<char*>(malloc(room));
  if (work == nullptr) return false;
  Scramble(work, data, length);
  bool ok = env_->SetValue(name, kValueBinary, work, 2 + 2 * length);
  free(work);
  if (!ok) ReportProblem();
  return ok;
}

bool CSettingsStore::ReadValue(const char* name, char* out, int32_t capacity, bool unscramble) {
  return Read(name, out, capacity, unscramble, false);
}

bool CSettingsStore::ReadText(const char* name, char* out, int32_t capacity) {
  return Read(name, out, capacity, false, true);
}

bool CSettingsStore::Read(const char* name, char* out, int32_t capacity, bool unscramble,
                          bool cut_long) {
  if (capacity < 1) return false;
  // The work buffer holds the stored data: twice the capacity and 5 bytes. A capacity too
  // large for that is cut down; no stored value is that large.
  uint32_t limited = capacity > static_cast<int32_t>(kMaxScrambledLength)
                         ? kMaxScrambledLength
                         : static_cast<uint32_t>(capacity);
  uint32_t room = 2u * limited + 5u;
  char* work = static_cast<char*>(malloc(room + 1));
  if (work == nullptr) {
    CopyTerminated(out, kReadFailure, capacity);
    return false;
  }
  uint32_t size = room;
  if (!env_->QueryValue(name, work, &size)) {
    CopyTerminated(out, kReadFailure, capacity);
    free(work);
    ReportProblem();
    return false;
  }
  // The last byte of the data becomes the terminator: a string value's own NUL, or the last
  // digit of a scrambled value, which then decodes with 0 as its low digit.
  work[size == 0 ? 0 : size - 1] = '\0';
  bool ok = true;
  if (unscramble) {
    Unscramble(out, work, static_cast<uint32_t>(capacity));
  } else if (cut_long ||
             strnlen(work, static_cast<size_t>(capacity)) < static_cast<size_t>(capacity)) {
    CopyTerminated(out, work, capacity);
  } else {
    // A text that does not fit with its terminator would reach the caller cut or unended; a
    // cut address or name is never the right one, so it counts as absent.
    CopyTerminated(out, kReadFailure, capacity);
    ok = false;
  }
  free(work);
  return ok;
}

void CSettingsStore::DefaultIfMissing(const char* name, const char* text) {
  // Only a value that does not exist gets the default: one that is merely too long for a
  // buffer of the library is the user's, and stays.
  if (env_->ValueExists(name)) return;
  // A key that cannot be read is not written over with defaults.
  char why[8];
  if (env_->SettingsProblem(why, sizeof(why)) != 0) {
    ReportProblem();
    return;
  }
  WriteString(name, text);
}

}  // namespace tnv
