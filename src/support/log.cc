// The log file Tarnavo.log in the temporary directory: one entry per call, opened, appended
// to and closed again, so that every entry written survives an abrupt end of the host.
#include <cstdio>
#include <cstring>

#include "api/context.h"
#include "platform/env.h"

namespace tnv {

namespace {

constexpr uint32_t kTempRoom = 240;
constexpr const char* kLogFileName = "Tarnavo.log";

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

}  // namespace

void CContext::Log(int32_t level, const void* data, int32_t length) {
  if (LogLevel < level) return;
  if (log_path_[0] == '\0') {
    // Built once, by the first entry written. A temporary directory that is missing or too
    // long for the path leaves it empty: no log is written.
    char dir[kTempRoom];
    uint32_t n = env_->TempDirectory(dir, kTempRoom);
    if (n == 0 || n >= kTempRoom) return;
    snprintf(log_path_, sizeof(log_path_), "%s%c%s", dir, kPathSeparator, kLogFileName);
  }
  std::unique_ptr<File> file = env_->OpenFile(log_path_, kCreate | kAppend);
  if (file == nullptr) return;
  const char* prefix = PrefixOf(level);
  if (prefix[0] != '\0') file->Write(prefix, static_cast<uint32_t>(strlen(prefix)));
  if (length > 0) file->Write(data, static_cast<uint32_t>(length));
  file->Write("\r\n", 2);
}

void CContext::LogText(int32_t level, const char* text) {
  if (LogLevel < level) return;
  Log(level, text, static_cast<int32_t>(strlen(text)));
}

void CContext::LogLastError(int32_t level, const char* name) {
  uint32_t code = env_->LastError() & 0xFFFFu;
  if (code == 0) {
    LogText(level, name);
    return;
  }
  char message[201];
  env_->ErrorText(code, message, sizeof(message));
  char composed[512];
  // Names too long for the buffer are cut, the error part is kept whole.
  snprintf(composed, sizeof(composed), "%.290s: err code:%d:%.200s\r\n", name,
           static_cast<int>(code), message);
  LogText(level, composed);
  env_->SetLastError(0);
}

}  // namespace tnv
