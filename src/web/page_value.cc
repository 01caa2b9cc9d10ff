// PageValue: the text after a place in a web page, found by one or two repeated substring
// searches, up to the next tag; pages are kept in kind r cache files.
#include "web/page_value.h"

#include <cstdio>
#include <cstring>

#include "wire/buffer_sizes.h"
#include "web/cache_file.h"
#include "web/fetch.h"
#include "web/temp_cache.h"

namespace tnv {

namespace {

constexpr uint32_t kSpecSize = kResultBufferSize;  // the caller's buffer: positions 0 to 251
constexpr const char kNothingRead[] = "n/a";
constexpr const char kNotFound[] = "N/A";

// The search specification, copied out of the caller's buffer so that nothing past its last
// position is ever read.
struct SearchSpec {
  int32_t first_count = 0;
  const char* first_text = "";
  bool has_second = false;
  int32_t second_count = 0;
  const char* second_text = "";
  char copy[kSpecSize + 1];
};

int32_t CountOf(char c) { return static_cast<signed char>(c) - '0'; }

void ParseSpec(const char* buffer, SearchSpec* spec) {
  memcpy(spec->copy, buffer, kSpecSize);
  spec->copy[kSpecSize] = '\0';
  const uint32_t k = static_cast<uint32_t>(strlen(spec->copy));  // the first NUL, or 252
  spec->first_count = CountOf(spec->copy[0]);
  if (k >= 1) spec->first_text = spec->copy + 1;
  const char second = k + 1 < kSpecSize ? spec->copy[k + 1] : '\0';
  if (second != '\0' && second != '0') {
    spec->has_second = true;
    spec->second_count = CountOf(second);
    spec->second_text = spec->copy + k + 2;  // at most position 252, the added terminator
  }
}

// Repeats the search for text count times, each from one byte after the last match; q is the
// start of the page or of the previous match. Null when a search finds nothing. A negative
// count searches until nothing more is found.
const char* Repeat(const char* page_end, const char* q, int32_t count, const char* text) {
  while (count != 0) {
    const char* start = q + 1;
    if (start > page_end) return nullptr;
    q = strstr(start, text);
    if (q == nullptr) return nullptr;
    --count;
  }
  return q;
}

}  // namespace

const char* PageValue(Env* env, CFetcher& fetcher, CTempCache& temp_cache, const char* url,
                      const char* spec_buffer, char* scratch) {
  char name[kTempNameSize];
  strcpy(name, temp_cache.TempCacheName('r', url));

  // A cached page serves the URL; an empty cache file counts as missing.
  int32_t n = ReadCacheFile(env, name, false, scratch, kPageRoom);
  bool save = false;
  if (n == 0) {
    n = fetcher.FetchUrl(url, scratch, kPageRoom);
    save = n > 0;
  }
  scratch[n] = '\0';
  if (n == 0) return kNothingRead;

  SearchSpec spec;
  ParseSpec(spec_buffer, &spec);
  const char* page_end = scratch + strlen(scratch);  // a NUL inside the page ends its text
  const char* q = Repeat(page_end, scratch, spec.first_count, spec.first_text);
  if (q == nullptr) return kNotFound;
  if (spec.has_second) {
    q = Repeat(page_end, q, spec.second_count, spec.second_text);
    if (q == nullptr) return kNotFound;
  }

  const char* gt = strchr(q, '>');
  char* value = gt != nullptr ? scratch + (gt - scratch) + 1 : scratch + (page_end - scratch);
  if (save) WriteCacheFile(env, name, scratch, static_cast<uint32_t>(n));
  char* lt = strchr(value, '<');
  if (lt != nullptr) *lt = '\0';
  return value;
}

}  // namespace tnv
