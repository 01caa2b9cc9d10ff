// The shared context: the settings record, the last user-facing message, the raw headers of
// the last fetch and the logging level, with the common operations that every part of the
// library calls on the one instance.
//
// The operations are defined beside the concept they belong to: logging in
// support/log.cc, the settings store in support/settings_store.cc, the HTTP fetch in
// web/fetch.cc and the temporary cache files in web/temp_cache.cc.
#ifndef TNV_API_CONTEXT_H_
#define TNV_API_CONTEXT_H_

#include <cstdint>

#include "support/settings_record.h"

namespace tnv {

class Env;

class CContext {
 public:
  explicit CContext(Env* env);
  CContext(const CContext&) = delete;
  CContext& operator=(const CContext&) = delete;

  Env* env() const { return env_; }

  // ---- logging (support/log.cc) ----
  void Log(int32_t level, const void* data, int32_t length);
  void LogText(int32_t level, const char* text);
  void LogLastError(int32_t level, const char* name);
  void SetLogLevel(int32_t level) { LogLevel = level; }
  int32_t GetLogLevel() const { return LogLevel; }

  // ---- settings store (support/settings_store.cc) ----
  bool WriteString(const char* name, const char* text);
  bool WriteScrambled(const char* name, const void* data, uint32_t length);
  bool ReadValue(const char* name, char* out, int32_t capacity, bool unscramble);
  void DefaultIfMissing(const char* name, const char* text);

  // ---- HTTP fetch (web/fetch.cc) ----
  // GET url into buffer (size bytes): the body, at most size - 1 bytes, then zero bytes up to
  // size. Returns the number of body bytes; 0 when nothing was fetched.
  int32_t FetchUrl(const char* url, char* buffer, uint32_t size);

  // ---- temporary cache files (web/temp_cache.cc) ----
  // The full path of the cache file of kind for text, in a buffer that the next call
  // overwrites; the empty text when the path would not fit.
  const char* TempCacheName(char kind, const char* text);
  void CleanTempCache(char kind);

  // ---- fields shared by every part ----
  unsigned char SettingsRecord[kSettingsRecordSize] = {};
  const char* LastMessage = "";
  char* HeaderBuffer = nullptr;  // 1000 bytes once the first fetch has opened a URL
  int32_t LogLevel = 4;

 private:
  Env* env_;
  char log_path_[256] = {};   // built by the first written entry
  char temp_name_[255] = {};  // the result of TempCacheName
};

}  // namespace tnv

#endif  // TNV_API_CONTEXT_H_
