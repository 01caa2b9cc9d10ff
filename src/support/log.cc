// The log file Tarnavo.log in the temporary directory: one entry per call, opened, appended
// to and closed again, so that every entry written survives an abrupt end of the host.
#include "support/log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/env.h"

namespace tnv {

namespace {

constexpr uint32_t kTempRoom = 240;
constexpr const char* kLogFileName = "Tarnavo.log";
constexpr uint32_t kMessageRoom = 201;  // the system's error text, cut at 200 characters

const char* PrefixOf(int32_t level) {
  switch (level) {
    case 2:
      return "Info:";
    case 3:
      return "Debug:";
    default:
      return "";
  }
}

// Appends prefix, the length bytes of data and CR LF, in three writes, to the file at path;
// the file is opened for this entry alone. An entry whose file cannot be opened is dropped.
// A missing log is created exclusively, so that nothing planted under its name in a shared
// folder is written through (a second process may create it in between: then it is opened).
void WriteEntry(Env* env, const char* path, const char* prefix, const void* data,
                int32_t length) {
  std::unique_ptr<File> file = env->OpenFile(path, kAppend);
  if (file == nullptr) file = env->OpenFile(path, kCreate | kExclusive | kAppend);
  if (file == nullptr) file = env->OpenFile(path, kAppend);
  if (file == nullptr) return;
  size_t prefix_length = strlen(prefix);
  if (prefix_length > 0) file->Write(prefix, static_cast<uint32_t>(prefix_length));
  if (length > 0) file->Write(data, static_cast<uint32_t>(length));
  file->Write("\r\n", 2);
}

struct HeldEntry {
  int32_t level;
  int32_t length;
};

}  // namespace

CLog::~CLog() { free(held_); }

void CLog::Hold(int32_t level, const void* data, int32_t length) {
  if (length < 0) length = 0;
  const uint64_t need = static_cast<uint64_t>(held_length_) + sizeof(HeldEntry) +
                        static_cast<uint32_t>(length);
  if (need > UINT32_MAX / 2) return;
  if (need > held_room_) {
    uint32_t room = held_room_ < 4096 ? 4096 : held_room_;
    while (room < need) room *= 2;
    char* bigger = static_cast<char*>(realloc(held_, room));
    if (bigger == nullptr) return;
    held_ = bigger;
    held_room_ = room;
  }
  HeldEntry entry{level, length};
  memcpy(held_ + held_length_, &entry, sizeof(entry));
  if (length > 0) memcpy(held_ + held_length_ + sizeof(entry), data, static_cast<size_t>(length));
  held_length_ = static_cast<uint32_t>(need);
}

void CLog::Flush() {
  if (target_ == nullptr) return;
  uint32_t at = 0;
  while (at + sizeof(HeldEntry) <= held_length_) {
    HeldEntry entry;
    memcpy(&entry, held_ + at, sizeof(entry));
    at += sizeof(entry);
    target_->Log(entry.level, held_ + at, entry.length);
    at += static_cast<uint32_t>(entry.length);
  }
  held_length_ = 0;
}

void CLog::Log(int32_t level, const void* data, int32_t length) {
  if (LogLevel < level) return;
  if (target_ != nullptr) {
    uint32_t pending = env_->LastError();
    Hold(level, data, length);
    env_->SetLastError(pending);
    return;
  }
  // Writing an entry leaves the pending error of the caller's step as it was (reading the
  // variable or opening an existing file sets one on Windows), so that a later LogLastError
  // reports that step and not the log's own work.
  uint32_t pending = env_->LastError();
  if (log_path_[0] == '\0') {
    // Built once, by the first entry written. A temporary directory that is missing or too
    // long for the path leaves it empty: no log is written.
    char dir[kTempRoom];
    uint32_t n = env_->TempDirectory(dir, kTempRoom);
    if (n > 0 && n < kTempRoom) {
      snprintf(log_path_, sizeof(log_path_), "%s%c%s", dir, kPathSeparator, kLogFileName);
    }
  }
  if (log_path_[0] != '\0') WriteEntry(env_, log_path_, PrefixOf(level), data, length);
  env_->SetLastError(pending);
}

void CLog::LogText(int32_t level, const char* text) {
  if (LogLevel < level) return;
  Log(level, text, static_cast<int32_t>(strlen(text)));
}

void CLog::LogLastError(int32_t level, const char* name) {
  uint32_t code = env_->LastError() & 0xFFFFu;
  if (code == 0) {
    LogText(level, name);
    return;
  }
  char message[kMessageRoom];
  env_->ErrorText(code, message, sizeof(message));
  char composed[512];
  // Names too long for the buffer are cut so that the error part is kept whole: 292
  // characters fit beside the longest code and message.
  snprintf(composed, sizeof(composed), "%.292s: err code:%d:%.200s\r\n", name,
           static_cast<int>(code), message);
  LogText(level, composed);
  env_->SetLastError(0);
}

}  // namespace tnv
