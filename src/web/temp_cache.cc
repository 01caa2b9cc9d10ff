#include "web/temp_cache.h"

#include <cstdio>
#include <cstring>

#include "platform/env.h"
#include "wire/scrambler.h"

namespace tnv {

namespace {

constexpr uint32_t kNameTail = 15;      // kind, "mp", 8 digits, ".txt"
constexpr uint32_t kCleanDirRoom = 240; // the directory as CleanTempCache reads it
constexpr uint32_t kCleanPathRoom = 256;
constexpr char kHexDigits[] = "0123456789abcdef";

struct CleanState {
  Env* env;
  const char* directory;
  char kind;
};

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The kind comes from the caller's argument. Anything but an ASCII letter or digit could widen
// the search beyond the cache files of one kind (a '*' matches every "*mp*.txt", Windows
// searches treat '>', '<' and '"' as wildcards too), so such a kind deletes nothing.
bool IsCacheKind(char kind) {
  const char c = LowerAscii(kind);
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Whether name has the form of a cache file of kind: the kind, "mp", eight hexadecimal digits
// and ".txt", compared as Windows compares names (case-insensitively). Other programs' files
// that the search pattern also matches ("tmp_notes.txt", "tmp.txt") are theirs.
bool IsCacheFileName(const char* name, char kind) {
  if (strlen(name) != kNameTail || LowerAscii(name[0]) != LowerAscii(kind)) return false;
  if (LowerAscii(name[1]) != 'm' || LowerAscii(name[2]) != 'p') return false;
  for (int i = 3; i < 11; ++i) {
    if (strchr(kHexDigits, LowerAscii(name[i])) == nullptr) return false;
  }
  const char* extension = name + 11;
  return extension[0] == '.' && LowerAscii(extension[1]) == 't' &&
         LowerAscii(extension[2]) == 'x' && LowerAscii(extension[3]) == 't';
}

void RemoveMatch(const char* name, void* arg) {
  CleanState* state = static_cast<CleanState*>(arg);
  if (!IsCacheFileName(name, state->kind)) return;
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
  CleanState state{env_, directory, kind};
  env_->ForEachMatch(pattern, &RemoveMatch, &state);
}

}  // namespace tnv
