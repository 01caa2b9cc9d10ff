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

TEST(TempCacheTest, CleaningDeletesTheCacheFilesOfOneKindOnly) {
  CTempCache cache(Env::Default());
  struct Case {
    const char* name;
    bool cache_file_of_t;
  } cases[] = {
      {"tmp26871000.txt", true},
      {"tmpABCDEF09.txt", true},
      {"TMP26871000.TXT", true},   // names compare as on Windows
      {"tmpanything.txt", false},  // other programs' files that the pattern also matches
      {"tmp_notes_of_another_program.txt", false},
      {"TMPReport.TXT", false},
      {"tmp.txt", false},
      {"tmp2687100.txt", false},   // seven digits
      {"tmp268710000.txt", false}, // nine digits
      {"tmp2687100g.txt", false},
      {"tmp26871000.txt.bak", false},
      {"rmp26871000.txt", false},
      {"rmp-draft.txt", false},
      {"xtmp1.txt", false},
  };
  for (const Case& c : cases) Touch(InTemp(c.name));

  cache.CleanTempCache('\0');  // the pattern is the directory itself: nothing matches
  for (const Case& c : cases) EXPECT_TRUE(Exists(InTemp(c.name))) << c.name;

  cache.CleanTempCache('t');
  for (const Case& c : cases) EXPECT_EQ(Exists(InTemp(c.name)), !c.cache_file_of_t) << c.name;

  cache.CleanTempCache('t');  // already clean
  cache.CleanTempCache('r');
  EXPECT_FALSE(Exists(InTemp("rmp26871000.txt")));
  EXPECT_TRUE(Exists(InTemp("rmp-draft.txt")));
  for (const Case& c : cases) Env::Default()->RemoveFile(InTemp(c.name).c_str());
}

TEST(TempCacheTest, KindsOtherThanLettersAndDigitsDeleteNothing) {
  CTempCache cache(Env::Default());
  const char* names[] = {"tmp12345678.txt", "rmp12345678.txt", "xmp12345678.txt",
                         "amp12345678.txt", "9mp12345678.txt", ">mp12345678.txt"};
  for (const char* name : names) Touch(InTemp(name));
  for (char kind : {'*', '?', '[', '/', '\\', ':', '\n', '>', '<', '"', '.', ' ', '\xE4'}) {
    cache.CleanTempCache(kind);
  }
  for (const char* name : names) EXPECT_TRUE(Exists(InTemp(name))) << name;
  cache.CleanTempCache('9');  // a digit is a kind
  EXPECT_FALSE(Exists(InTemp("9mp12345678.txt")));
  for (const char* name : names) Env::Default()->RemoveFile(InTemp(name).c_str());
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
