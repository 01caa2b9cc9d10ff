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
    // On the disk before the rename: otherwise a crash of the machine soon after it could
    // leave the new name on a file whose bytes never arrived.
    written = file->Write(data, n) == static_cast<int32_t>(n) && file->Sync();
  }
  if (written && env->RenameReplacing(part_path, path)) {
    // The rename itself is durable only once the folder is (a no-op on Windows). The target
    // holds the new bytes either way, so a folder that cannot be synced fails nothing.
    env->SyncDirectoryOf(path);
    return true;
  }
  env->RemoveFile(part_path);
  return false;
}

}  // namespace tnv
