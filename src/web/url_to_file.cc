// UrlToFile: a fetched body saved under the caller's file name.
#include "web/url_to_file.h"

#include <cstdio>
#include <cstring>

#include "platform/replace_file.h"
#include "web/fetch.h"
#include "wire/buffer_sizes.h"

namespace tnv {

namespace {

constexpr const char kPartSuffix[] = ".tnvpart";  // beside the output file
constexpr size_t kPartNameRoom = 4096;

}  // namespace

const char* UrlToFile(Env* env, CFetcher& fetcher, const char* url, const char* file_name,
                      char* scratch) {
  // No name, or an empty one (an argument ended by two NULs): nothing is fetched or written.
  if (file_name == nullptr || file_name[0] == '\0') return "0";
  // The name is read no further than its terminator or the room for it, whichever comes first.
  const size_t name_length = strnlen(file_name, kPartNameRoom);
  // The new bytes are written beside the file and replace it only when they are the whole
  // body of a success: a body cut short, an error page or a failed write leave the old file.
  char part_name[kPartNameRoom];
  const int length = snprintf(part_name, sizeof(part_name), "%.*s%s",
                              static_cast<int>(name_length), file_name, kPartSuffix);
  if (length < 0 || static_cast<size_t>(length) >= sizeof(part_name)) return "0";
  FetchOutcome outcome;
  int32_t n = fetcher.FetchUrl(url, scratch, kPageRoom, &outcome);
  if (n == 0 || !outcome.Succeeded()) return "0";
  return ReplaceFile(env, file_name, part_name, scratch, static_cast<uint32_t>(n)) ? "1" : "0";
}

}  // namespace tnv
