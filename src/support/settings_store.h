// The settings store: named values under the library's settings key, written as plain strings
// or in scrambled form (wire/scrambler.h). Every operation opens the key, does its one read
// or write and closes it again, so a value written by one process is seen by the next read in
// any other. A store that cannot be used (a key that cannot be opened, a database locked,
// damaged or unreadable) is reported in the log once, with the reason, when a log is given;
// the library then works on with its defaults.
#ifndef TNV_SUPPORT_SETTINGS_STORE_H_
#define TNV_SUPPORT_SETTINGS_STORE_H_

#include <cstdint>

namespace tnv {

class CLog;
class Env;

class CSettingsStore {
 public:
  explicit CSettingsStore(Env* env, CLog* log = nullptr) : env_(env), log_(log) {}
  CSettingsStore(const CSettingsStore&) = delete;
  CSettingsStore& operator=(const CSettingsStore&) = delete;

  // Stores text as a string value. False when the key cannot be opened or written.
  bool WriteString(const char* name, const char* text);
  // Stores the scrambled form of the length bytes of data.
  bool WriteScrambled(const char* name, const void* data, uint32_t length);
  // Reads a value into out (capacity bytes), unscrambled when asked. A text is followed by
  // NULs up to capacity bytes, so out always holds a terminated text; a text of capacity
  // characters or more counts as absent. A value that cannot be read gives "Err: registry"
  // (cut to capacity - 1 characters) and false. An unscrambled read fills out with the
  // decoded bytes, as many as capacity.
  bool ReadValue(const char* name, char* out, int32_t capacity, bool unscramble);
  // Reads a value as stored, to be shown rather than used: like ReadValue without
  // unscrambling, except that a text of capacity characters or more is cut to its first
  // capacity - 1 characters and counts as read. A value larger than ReadValue's work buffer
  // (2 * capacity + 5 bytes) still cannot be read.
  bool ReadText(const char* name, char* out, int32_t capacity);
  // Writes text as a string value when name does not exist.
  void DefaultIfMissing(const char* name, const char* text);

 private:
  // After an operation that failed: logs why the store could not be used, unless that reason
  // was the last one logged.
  void ReportProblem();
  // ReadValue and ReadText: a text too long for out is cut when cut_long, else absent.
  bool Read(const char* name, char* out, int32_t capacity, bool unscramble, bool cut_long);

  Env* const env_;
  CLog* const log_;
  char reported_[256] = {};  // the reason logged last; empty once the store works again
};

}  // namespace tnv

#endif  // TNV_SUPPORT_SETTINGS_STORE_H_
