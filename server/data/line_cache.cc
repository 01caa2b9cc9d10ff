/*
 * Implements LineCache with one mutex guarding a two-level map, from tag key to symbol to the kept
 * line and its revision. A running count of entries decides when everything is dropped.
 */
#include "server/data/line_cache.h"

namespace serve {

std::string LineCache::TagKey(const std::vector<std::string>& tags) {
  std::string key;
  // Every tag gets a trailing comma, so {"s","l1"} gives "s,l1," while {"sl","1"} gives "sl,1,".
  // Lists of comma-free tags therefore never share a key.
  for (const std::string& tag : tags) key += tag + ",";
  return key;
}

bool LineCache::Append(const std::string& tag_key, const std::string& symbol, uint64_t revision,
                       std::string* reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto list = lists_.find(tag_key);
  if (list == lists_.end()) return false;
  auto kept = list->second.find(symbol);
  // Only an exact revision match counts. A stale line stays until Keep replaces it.
  if (kept == list->second.end() || kept->second.revision != revision) return false;
  reply->append(kept->second.line);
  return true;
}

void LineCache::Keep(const std::string& tag_key, const std::string& symbol, uint64_t revision,
                     const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The check runs before the insert. So the call that finds kMaxLines entries clears every list,
  // even when it only replaces a symbol, and its own line is then the only one kept.
  if (lines_ >= kMaxLines) {
    lists_.clear();
    lines_ = 0;
  }
  auto& list = lists_[tag_key];
  auto kept = list.find(symbol);
  if (kept == list.end()) {
    kept = list.emplace(symbol, Kept()).first;
    // Only new symbols are counted; replacing a line leaves lines_ unchanged.
    ++lines_;
  }
  kept->second.revision = revision;
  kept->second.line = line;
}

}  // namespace serve
