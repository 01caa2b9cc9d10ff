/*
 * Checks that LineCache hands out a line only for the exact tag key, symbol and revision it was
 * kept with, and that the cache empties once it is full.
 */
#include "server/data/line_cache.h"

#include <gtest/gtest.h>

namespace serve {
namespace {

TEST(LineCacheTest, HandsOutALineOnlyForItsTagListSymbolAndRevision) {
  LineCache cache;
  const std::string tags = LineCache::TagKey({"s", "l1"});
  std::string reply = "before\r\n";
  EXPECT_FALSE(cache.Append(tags, "IBM", 1, &reply));
  cache.Keep(tags, "IBM", 1, "\"IBM\",1.00\r\n");
  EXPECT_TRUE(cache.Append(tags, "IBM", 1, &reply));
  EXPECT_EQ(reply, "before\r\n\"IBM\",1.00\r\n");
  // Another revision of the values, another symbol or another tag list: nothing.
  EXPECT_FALSE(cache.Append(tags, "IBM", 2, &reply));
  // Symbols compare with letter case, unlike MarketData::Find.
  EXPECT_FALSE(cache.Append(tags, "ibm", 1, &reply));
  EXPECT_FALSE(cache.Append(LineCache::TagKey({"s", "l"}), "IBM", 1, &reply));
  // "sl,1," differs from "s,l1," although the letters are the same.
  EXPECT_FALSE(cache.Append(LineCache::TagKey({"sl", "1"}), "IBM", 1, &reply));
  EXPECT_EQ(reply, "before\r\n\"IBM\",1.00\r\n");
  // A new revision replaces the line.
  cache.Keep(tags, "IBM", 2, "\"IBM\",2.00\r\n");
  reply.clear();
  EXPECT_FALSE(cache.Append(tags, "IBM", 1, &reply));
  EXPECT_TRUE(cache.Append(tags, "IBM", 2, &reply));
  EXPECT_EQ(reply, "\"IBM\",2.00\r\n");
}

TEST(LineCacheTest, DropsEverythingWhenFull) {
  LineCache cache;
  const std::string tags = LineCache::TagKey({"s"});
  for (size_t i = 0; i < LineCache::kMaxLines; ++i) cache.Keep(tags, std::to_string(i), 1, "x");
  std::string reply;
  EXPECT_TRUE(cache.Append(tags, "0", 1, &reply));
  // This Keep finds 50000 entries and clears them all first, so "0" is gone. The reply holds "x"
  // from the earlier hit, followed by "y".
  cache.Keep(tags, "new", 1, "y");
  EXPECT_FALSE(cache.Append(tags, "0", 1, &reply));
  EXPECT_TRUE(cache.Append(tags, "new", 1, &reply));
  EXPECT_EQ(reply, "xy");
}

}  // namespace
}  // namespace serve
