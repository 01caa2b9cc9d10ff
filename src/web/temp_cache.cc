#include "web/temp_cache.h"

#include <cstdio>
#include <cstring>

#include "platform/env.h"
#include "support/scrambler.h"

namespace tnv {

namespace {

constexpr uint32_t kNameTail = 15;      // kind, "mp", 8 digits, ".txt"
constexpr uint32_t kCleanDirRoom = 240; // the directory as CleanTempCache reads it
constexpr uint32_t kCleanPathRoom = 256;
constexpr char kHexDigits[] = "0123456789abcdef";

struct CleanState {
  Env* env;
  const char* directory;
};

// The kind comes from the caller's argument. A wildcard or a path character would widen the
// search beyond the cache files of one kind (a kind of '*' would match every "*mp*.txt"), so
// such a kind deletes nothing, like the empty kind.
bool IsCacheKind(char kind) {
  return static_cast<unsigned char>(kind) >= 0x20 && strchr("*?[/\\:", kind) == nullptr;
}

void RemoveMatch(const char* name, void* arg) {
  CleanState* state = static_cast<CleanState*>(arg);
  char path[kCleanPathRoom];
  int length = snprintf(path, sizeof(path), "%s%c%s", state->directory, kPathSeparator, name);
  if (length < 0 || static_cast<uint32_t>(length) >= sizeof(path)) return;  // would be cut
  state->env->RemoveFile(path);  // a file that cannot be deleted stays
}

}  // namespace

const char* CTempCache::TempCacheName(char kind, const char* text) {
  memset(temp_name_, 0, sizeof(temp_name_));
  uint32_t length = env_->TempDirectory(temp_name_, kTempNameSize);
  // The separator, the tail and the terminator must fit behind the directory; a directory too
  // long for that names no cache file.
  if (length >= kTempNameSize || length + 1 + kNameTail + 1 > kTempNameSize) {
    memset(temp_name_, 0, sizeof(temp_name_));
    return temp_name_;
  }
  char* p = temp_name_ + length;
  *p++ = kPathSeparator;
  *p++ = kind;
  *p++ = 'm';
  *p++ = 'p';
  uint32_t hash = HashText(text);
  for (int i = 0; i < 8; ++i) *p++ = kHexDigits[(hash >> (4 * i)) & 15];
  memcpy(p, ".txt", 4);
  return temp_name_;
}

void CTempCache::CleanTempCache(char kind) {
  if (!IsCacheKind(kind)) return;
  char directory[kCleanDirRoom];
  uint32_t length = env_->TempDirectory(directory, kCleanDirRoom);
  if (length >= kCleanDirRoom) return;  // too long for the buffers: nothing is searched
  char pattern[kCleanPathRoom];
  int n = snprintf(pattern, sizeof(pattern), "%s%c%cmp*.txt", directory, kPathSeparator, kind);
  if (n < 0 || static_cast<uint32_t>(n) >= sizeof(pattern)) return;
  CleanState state{env_, directory};
  env_->ForEachMatch(pattern, &RemoveMatch, &state);
}

}  // namespace tnv
