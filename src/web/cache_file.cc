#include "web/cache_file.h"

#include <memory>

#include "platform/env.h"

namespace tnv {

int32_t ReadCacheFile(Env* env, const char* path, bool text, char* buffer, uint32_t room) {
  if (path[0] == '\0') return 0;
  std::unique_ptr<File> file = env->OpenFile(path, text ? kOpenExisting | kText : kOpenExisting);
  if (file == nullptr) return 0;
  int32_t n = file->Read(buffer, room);
  return n > 0 ? n : 0;
}

void WriteCacheFile(Env* env, const char* path, const char* data, uint32_t n) {
  if (path[0] == '\0') return;
  env->RemoveFile(path);
  bool written = false;
  {
    std::unique_ptr<File> file = env->OpenFile(path, kCreate | kExclusive);
    if (file == nullptr) return;
    written = file->Write(data, n) == static_cast<int32_t>(n);
  }
  if (!written) env->RemoveFile(path);
}

}  // namespace tnv
