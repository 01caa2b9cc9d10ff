// Whole-file reads and writes of the temporary cache files of the page functions.
#ifndef TNV_WEB_CACHE_FILE_H_
#define TNV_WEB_CACHE_FILE_H_

#include <cstdint>

namespace tnv {

class Env;

// Reads at most room bytes of the existing file path into buffer (kText: text-mode reads).
// Returns the number read; 0 when the file is missing, empty or unreadable, or path is empty.
int32_t ReadCacheFile(Env* env, const char* path, bool text, char* buffer, uint32_t room);

// Writes the n bytes as the cache file path. Whatever has that name is removed first and the
// file is created anew, exclusively, so that nothing planted under the name (a link, a file
// of another user) is written through. A file that could not be written whole is removed
// again, so that no torn page is ever served from it. An empty path writes nothing.
void WriteCacheFile(Env* env, const char* path, const char* data, uint32_t n);

}  // namespace tnv

#endif  // TNV_WEB_CACHE_FILE_H_
