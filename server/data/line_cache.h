// Reply lines of the quote service kept for the requests that follow: a line depends only on
// the tag list, the symbol as requested and the values it was made from, so it is made once
// and handed out again until those values change (their revision). Kept per tag list; at most
// kMaxLines lines, after which all are dropped and made again as requests come. Safe to use
// from several threads.
#ifndef TNV_SERVER_DATA_LINE_CACHE_H_
#define TNV_SERVER_DATA_LINE_CACHE_H_

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace serve {

class LineCache {
 public:
  static constexpr size_t kMaxLines = 50000;

  // The key of a tag list, for Append.
  static std::string TagKey(const std::vector<std::string>& tags);

  // Appends to *reply the line kept for symbol under the tag list of tag_key that was made from
  // revision; false, appending nothing, when there is none.
  bool Append(const std::string& tag_key, const std::string& symbol, uint64_t revision,
              std::string* reply);
  // Keeps line as the one for symbol under the tag list, made from revision.
  void Keep(const std::string& tag_key, const std::string& symbol, uint64_t revision,
            const std::string& line);

 private:
  struct Kept {
    uint64_t revision = 0;
    std::string line;
  };

  std::mutex mutex_;
  std::unordered_map<std::string, std::unordered_map<std::string, Kept>> lists_;
  size_t lines_ = 0;
};

}  // namespace serve

#endif  // TNV_SERVER_DATA_LINE_CACHE_H_
