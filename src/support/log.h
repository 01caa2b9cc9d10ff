// The log file Tarnavo.log in the temporary directory and the level that decides which entries
// reach it. Entry levels: 1 (errors and summaries, no prefix), 2 ("Info:"), 3 ("Debug:"); an
// entry is written when its level is at most LogLevel. Nothing here reports to the caller:
// logging never changes the course of the code that logs.
#ifndef TNV_SUPPORT_LOG_H_
#define TNV_SUPPORT_LOG_H_

#include <cstdint>

namespace tnv {

class Env;

class CLog {
 public:
  explicit CLog(Env* env) : env_(env) {}
  // A log held in memory for work on another thread: its entries, filtered by the level that
  // target has now, wait in order until Flush hands them to target. It touches no file and
  // nothing of target before then.
  CLog(Env* env, CLog* target) : LogLevel(target->LogLevel), env_(env), target_(target) {}
  ~CLog();
  CLog(const CLog&) = delete;
  CLog& operator=(const CLog&) = delete;

  // A held log: writes its entries to the target log, in the order they were made, and
  // forgets them.
  void Flush();
  // A held log: forgets its entries.
  void Discard() { held_length_ = 0; }

  // Appends the prefix of level, the length bytes of data and CR LF.
  void Log(int32_t level, const void* data, int32_t length);
  // Log of a NUL-terminated text.
  void LogText(int32_t level, const char* text);
  // Logs name with the platform's pending error (its code and text) and clears that error;
  // with no error pending, the name alone.
  void LogLastError(int32_t level, const char* name);
  void SetLogLevel(int32_t level) { LogLevel = level; }
  int32_t GetLogLevel() const { return LogLevel; }

  int32_t LogLevel = 4;

 private:
  // Keeps one entry of a held log; an entry that finds no memory is dropped.
  void Hold(int32_t level, const void* data, int32_t length);

  Env* const env_;
  char log_path_[256] = {};  // built by the first written entry
  CLog* const target_ = nullptr;
  // The entries of a held log, one after another: level, length, then the bytes.
  char* held_ = nullptr;
  uint32_t held_length_ = 0;
  uint32_t held_room_ = 0;
};

}  // namespace tnv

#endif  // TNV_SUPPORT_LOG_H_
