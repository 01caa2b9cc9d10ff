// Temporary cache files of fetched pages: <temp><sep><kind>mp<8 hex digits>.txt, the digits
// being HashText of the URL written least significant nibble first. Each kind is deleted as a
// whole by CleanTempCache.
#ifndef TNV_WEB_TEMP_CACHE_H_
#define TNV_WEB_TEMP_CACHE_H_

#include <cstdint>

namespace tnv {

class Env;

constexpr uint32_t kTempNameSize = 255;  // the longest cache path and its NUL

class CTempCache {
 public:
  explicit CTempCache(Env* env) : env_(env) {}
  CTempCache(const CTempCache&) = delete;
  CTempCache& operator=(const CTempCache&) = delete;

  // The full path of the cache file of kind for text, in a buffer that the next call
  // overwrites; the empty text when the path would not fit.
  const char* TempCacheName(char kind, const char* text);
  // Deletes every cache file of kind; a file that cannot be deleted stays.
  void CleanTempCache(char kind);

 private:
  Env* const env_;
  char temp_name_[kTempNameSize] = {};
};

}  // namespace tnv

#endif  // TNV_WEB_TEMP_CACHE_H_
