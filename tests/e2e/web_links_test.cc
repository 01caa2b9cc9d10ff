// A shared temporary folder: links that another user plants under the names of the library's
// cache and log files lead nowhere. Linux only (symbolic links in a shared /tmp).
#include <string>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "helpers/web_setup.h"
#include "wire/scrambler.h"

namespace {

using e2e::WebTest;

// The name of the cache file of kind for text, as the library names it.
std::string CacheName(char kind, const std::string& text) {
  static const char kDigits[] = "0123456789abcdef";
  uint32_t hash = tnv::HashText(text.c_str());
  std::string name = std::string(1, kind) + "mp";
  for (int i = 0; i < 8; ++i) name += kDigits[(hash >> (4 * i)) & 15];
  return name + ".txt";
}

class WebLinksTest : public WebTest {
 protected:
  void SetUp() override {
#if defined(_WIN32)
    GTEST_SKIP() << "symbolic links in a shared temporary folder are a Linux matter";
#else
    WebTest::SetUp();
    dir_ = e2e::TempDirectory();
    outside_ = e2e::JoinPath(dir_, "outside.txt");
    e2e::WriteFile(outside_, "SECRET,x,y\n");
#endif
  }
  void TearDown() override {
#if !defined(_WIN32)
    e2e::RemoveFile(outside_);
    e2e::RemoveFile(e2e::JoinPath(dir_, "nowhere.txt"));
    WebTest::TearDown();
#endif
  }

  void Plant(const std::string& name, const std::string& target) {
#if defined(_WIN32)
    (void)name;
    (void)target;
#else
    const std::string path = e2e::JoinPath(dir_, name);
    e2e::RemoveFile(path);
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
#endif
  }

  std::string dir_;
  std::string outside_;
};

TEST_F(WebLinksTest, CacheFilesNeverFollowALink) {
  Start();
  const std::string history = e2e::FixtureUrl(
      "/table.csv?g=d&ignore=.csv&a=01&b=31&c=2024&d=12&e=31&f=2024&s=MSFT");
  Plant(CacheName('t', history), outside_);
  const std::string cell = std::string("2024013120241231") + '\0' + '\1' + '\1';
  EXPECT_EQ(lib_.Call(1022, "MSFT", cell).text, "a") << "fetched, not read through the link";
  EXPECT_EQ(e2e::Hits("/table.csv"), 1);

  const std::string page = e2e::FixtureUrl("/web/page/table");
  const std::string nowhere = e2e::JoinPath(dir_, "nowhere.txt");
  Plant(CacheName('r', page), nowhere);
  const std::string spec = std::string("1<td") + '\0' + '\0';
  EXPECT_EQ(lib_.Call(1020, page.c_str(), spec).text, "Open");
  EXPECT_FALSE(e2e::FileExists(nowhere)) << "nothing created where the link points";
  EXPECT_EQ(e2e::ReadFile(outside_), "SECRET,x,y\n");
}

TEST_F(WebLinksTest, TheLogNeverFollowsALink) {
  Plant("Tarnavo.log", outside_);
  Start(3);
  lib_.Call(-12, nullptr);
  EXPECT_EQ(e2e::ReadFile(outside_), "SECRET,x,y\n");
}

}  // namespace
