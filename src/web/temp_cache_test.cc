// Cache file names and the cleaning of one kind, in the real temporary directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "web/temp_cache.h"

#include "platform/env.h"

namespace tnv {
namespace {

std::string TempDir() {
  char dir[4096];
  Env::Default()->TempDirectory(dir, sizeof(dir));
  return dir;
}

std::string InTemp(const std::string& name) { return TempDir() + kPathSeparator + name; }

void Touch(const std::string& path) {
  std::unique_ptr<File> file = Env::Default()->OpenFile(path.c_str(), kCreate | kTruncate);
  ASSERT_NE(file, nullptr) << path;
  file->Write("x", 1);
}

bool Exists(const std::string& path) {
  return Env::Default()->OpenFile(path.c_str(), kOpenExisting) != nullptr;
}

// Sets the temporary directory for one test and restores it afterwards.
class ScopedTemp {
 public:
  explicit ScopedTemp(const std::string& dir) : old_(getenv("temp") ? getenv("temp") : "") {
    setenv("temp", dir.c_str(), 1);
  }
  ~ScopedTemp() { setenv("temp", old_.c_str(), 1); }

 private:
  std::string old_;
};

TEST(TempCacheTest, NameIsKindMpAndReversedHashDigits) {
  CTempCache cache(Env::Default());
  EXPECT_EQ(std::string(cache.TempCacheName('r', "abc")), InTemp("rmp26871000.txt"));
  EXPECT_EQ(std::string(cache.TempCacheName('t', "")), InTemp("tmp00000000.txt"));
  // Two texts with the same hash share their file.
  std::string first = cache.TempCacheName('r', "Aa");
  EXPECT_EQ(first, InTemp("rmp04800000.txt"));
  EXPECT_EQ(std::string(cache.TempCacheName('r', "BB")), first);
}

TEST(TempCacheTest, DirectoryTooLongForTheNameGivesNoName) {
  CTempCache cache(Env::Default());
  std::string base = "/nonexistent/";
  // 238 characters still fit the 255-byte buffer with the 16 characters of the file name.
  std::string fits = base + std::string(238 - base.size(), 'd');
  std::string too_long = fits + "d";
  {
    ScopedTemp temp(fits);
    EXPECT_EQ(std::string(cache.TempCacheName('r', "abc")), fits + "/rmp26871000.txt");
  }
  {
    ScopedTemp temp(too_long);
    EXPECT_STREQ(cache.TempCacheName('r', "abc"), "");
  }
  {
    ScopedTemp temp(std::string(4000, 'd'));
    EXPECT_STREQ(cache.TempCacheName('r', "abc"), "");
    cache.CleanTempCache('t');  // nothing searched, nothing written past a buffer
  }
}

TEST(TempCacheTest, CleaningDeletesOneKindOnly) {
  CTempCache cache(Env::Default());
  const char* names[] = {"tmp26871000.txt", "tmpanything.txt", "TMPUPPER.TXT", "rmp26871000.txt",
                         "tmp.log", "xtmp1.txt"};
  for (const char* name : names) Touch(InTemp(name));

  cache.CleanTempCache('\0');  // the pattern is the directory itself: nothing matches
  for (const char* name : names) EXPECT_TRUE(Exists(InTemp(name))) << name;

  cache.CleanTempCache('t');
  EXPECT_FALSE(Exists(InTemp("tmp26871000.txt")));
  EXPECT_FALSE(Exists(InTemp("tmpanything.txt")));
  EXPECT_FALSE(Exists(InTemp("TMPUPPER.TXT")));
  EXPECT_TRUE(Exists(InTemp("rmp26871000.txt")));
  EXPECT_TRUE(Exists(InTemp("tmp.log")));
  EXPECT_TRUE(Exists(InTemp("xtmp1.txt")));

  cache.CleanTempCache('t');  // already clean
  cache.CleanTempCache('r');
  EXPECT_FALSE(Exists(InTemp("rmp26871000.txt")));
  for (const char* name : {"tmp.log", "xtmp1.txt"}) {
    Env::Default()->RemoveFile(InTemp(name).c_str());
  }
}

TEST(TempCacheTest, WildcardAndPathKindsDeleteNothing) {
  CTempCache cache(Env::Default());
  const char* names[] = {"tmp1.txt", "rmp2.txt", "xmp3.txt", "amp.txt"};
  for (const char* name : names) Touch(InTemp(name));
  for (char kind : {'*', '?', '[', '/', '\\', ':', '\n'}) cache.CleanTempCache(kind);
  for (const char* name : names) {
    EXPECT_TRUE(Exists(InTemp(name))) << name;
    Env::Default()->RemoveFile(InTemp(name).c_str());
  }
}

TEST(TempCacheTest, MissingDirectoryIsNotAnError) {
  CTempCache cache(Env::Default());
  const std::string missing = TempDir() + "/does-not-exist";
  ScopedTemp temp(missing);
  cache.CleanTempCache('t');
  EXPECT_EQ(std::string(cache.TempCacheName('t', "abc")), missing + "/tmp26871000.txt");
}

}  // namespace
}  // namespace tnv
