// Replacing a file whole: the new bytes go to a file of their own beside the target, which is
// renamed over the target only once every byte is written. Whoever reads the target sees the
// old content or the new one, never a part; a writer that fails or is killed, or a machine
// that stops, leaves the old file as it was.
#ifndef TNV_PLATFORM_REPLACE_FILE_H_
#define TNV_PLATFORM_REPLACE_FILE_H_

#include <cstdint>

namespace tnv {

class Env;

// Writes the n bytes of data to part_path (created exclusively, after a stale file of that
// name left by a killed writer has been removed), syncs it to the disk, renames it over path
// and then syncs the folder, so that the replacement also survives a crash of the machine.
// True when path now holds the n bytes; otherwise (the open, the write, the sync or the rename
// failed) part_path is removed again and path is untouched.
bool ReplaceFile(Env* env, const char* path, const char* part_path, const void* data,
                 uint32_t n);

}  // namespace tnv

#endif  // TNV_PLATFORM_REPLACE_FILE_H_
