#include "platform/replace_file.h"

#include <memory>

#include "platform/env.h"

namespace tnv {

bool ReplaceFile(Env* env, const char* path, const char* part_path, const void* data,
                 uint32_t n) {
  env->RemoveFile(part_path);
  bool written = false;
  {
    std::unique_ptr<File> file = env->OpenFile(part_path, kCreate | kExclusive);
    if (file == nullptr) return false;
    written = file->Write(data, n) == static_cast<int32_t>(n);
  }
  if (written && env->RenameReplacing(part_path, path)) return true;
  env->RemoveFile(part_path);
  return false;
}

}  // namespace tnv
