// Page values (1020) and the cleaning of the cache files (-11, 1019) through the library.
#include <string>
#include <vector>

#include "helpers/web_setup.h"

namespace {

using e2e::Hits;
using e2e::WebTest;

// The search specification in the caller's buffer: count and text, NUL, second count and text.
std::string Spec(const std::string& first, const std::string& second = "") {
  return first + std::string(1, '\0') + second + std::string(1, '\0');
}

class WebPageValueTest : public WebTest {
 protected:
  e2e::Library::Result Value(const std::string& page, const std::string& spec) {
    return lib_.Call(1020, e2e::FixtureUrl("/web/page/" + page).c_str(), spec);
  }
};

TEST_F(WebPageValueTest, SearchesPickTheTextAfterTheMatch) {
  Start();
  struct Case {
    const char* page;
    std::string spec;
    std::string value;
  } cases[] = {
      {"table", Spec("1<td"), "Open"},
      {"table", Spec("2<td"), "12.50"},
      {"table", Spec("0"), ""},
      {"first", Spec("1<tr"), "N/A"},
      {"nested", Spec("1<tr", "2<td"), "B"},
      {"nested", Spec("1<tr", "0<td"), ""},
      {"table", Spec("-<td"), "N/A"},             // negative count
      {"table", Spec("~<td"), "N/A"},             // count 78
      {"table", Spec("5"), "Open"},               // empty text: one byte on per repetition
      {"table", Spec("1Open</td>"), ""},          // a '>' ends the text: right after the match
      {"notag", Spec("1without"), ""},            // no '>' after the match
      {"long", Spec("0"), std::string(250, 'v')}, // cut to 250 characters
      {"nopage", Spec("0"), "Not found"},         // a 404 page is searched like any other
  };
  for (const Case& c : cases) {
    lib_.Call(-11, "r");
    e2e::Library::Result r = Value(c.page, c.spec);
    EXPECT_EQ(r.value, 1);
    EXPECT_EQ(r.text, c.value) << c.page << " " << c.spec.c_str();
    EXPECT_EQ(r.raw[250], 0);
    EXPECT_EQ(r.raw[251], 0);
  }
}

TEST_F(WebPageValueTest, SuccessfulPageIsFetchedOnceUntilCleaned) {
  Start();
  EXPECT_EQ(Value("table", Spec("1<td")).text, "Open");
  EXPECT_EQ(Value("table", Spec("2<td")).text, "12.50");
  EXPECT_EQ(Value("table", Spec("9<td")).text, "N/A");
  EXPECT_EQ(Hits("/web/page/table"), 1);
  lib_.Call(1019, "r");
  EXPECT_EQ(Value("table", Spec("1<td")).text, "Open");
  EXPECT_EQ(Hits("/web/page/table"), 2);
  // A failed search caches nothing.
  EXPECT_EQ(Value("first", Spec("1<tr")).text, "N/A");
  EXPECT_EQ(Value("first", Spec("1<td")).text, "Open");
  EXPECT_EQ(Hits("/web/page/first"), 2);
}

TEST_F(WebPageValueTest, NothingFetchedIsLowerCaseNa) {
  Start();
  EXPECT_EQ(lib_.Call(1020, FaultUrl("closed").c_str(), Spec("0")).text, "n/a");
  EXPECT_EQ(lib_.Call(1020, e2e::FixtureUrl("/web/empty").c_str(), Spec("0")).text, "n/a");
  EXPECT_EQ(lib_.Call(0, nullptr).text, e2e::kUnreachable);
}

TEST_F(WebPageValueTest, MissingTemporaryDirectoryMeansNoCache) {
  Start();
  e2e::ScopedEnv temp("temp", e2e::JoinPath(e2e::TempDirectory(), "missing").c_str());
  EXPECT_EQ(Value("table", Spec("1<td")).text, "Open");
  EXPECT_EQ(Value("table", Spec("2<td")).text, "12.50");
  EXPECT_EQ(Hits("/web/page/table"), 2);
}

TEST_F(WebTest, CleaningDeletesTheCacheFilesOfOneKind) {
  Start();
  const std::string dir = e2e::TempDirectory();
  const char* names[] = {"tmp12345678.txt", "tmpother.txt", "rmp12345678.txt", "notmp.txt",
                         "tmp_notes_of_another_program.txt", "TMPReport.TXT", "rmp-draft.txt",
                         "tmp.txt"};
  for (const char* name : names) e2e::WriteFile(e2e::JoinPath(dir, name), "x");
  lib_.Call(-11, "");  // no kind: nothing matches
  for (const char* name : names) EXPECT_TRUE(e2e::FileExists(e2e::JoinPath(dir, name))) << name;
  EXPECT_EQ(lib_.Call(-11, "t").text, "");
  EXPECT_FALSE(e2e::FileExists(e2e::JoinPath(dir, "tmp12345678.txt")));
  EXPECT_TRUE(e2e::FileExists(e2e::JoinPath(dir, "rmp12345678.txt")));
  EXPECT_EQ(lib_.Call(1019, "rest").text, "");
  EXPECT_FALSE(e2e::FileExists(e2e::JoinPath(dir, "rmp12345678.txt")));
  // Only names of the cache files' own form go; other programs' files stay.
  for (const char* name : names) {
    const std::string path = e2e::JoinPath(dir, name);
    if (std::string(name).size() != 15) {
      EXPECT_TRUE(e2e::FileExists(path)) << name;
    }
    e2e::RemoveFile(path);
  }
}

TEST_F(WebTest, KindsOtherThanLettersAndDigitsDeleteNothing) {
  Start();
  const std::string dir = e2e::TempDirectory();
  std::vector<std::string> names;
  // Each name differs from the others in more than case, as Windows compares names.
  for (const char* first : {"t", "r", "a", "x", "Z", "0"}) {
    names.push_back(std::string(first) + "mp1234abcd.txt");
    names.push_back(std::string(first) + "MP5678ABCD.txt");
    names.push_back(std::string(first) + "xy1234abcd.txt");
  }
  names.push_back("unrelated.doc");
  for (const std::string& name : names) e2e::WriteFile(e2e::JoinPath(dir, name), "x");
  for (const char* kind : {">", "<", "\"", "*", "?", ".", "\\", "/", ":", " ", "\xE4"}) {
    lib_.Call(-11, kind);
    lib_.Call(1019, kind);
  }
  for (const std::string& name : names) {
    EXPECT_TRUE(e2e::FileExists(e2e::JoinPath(dir, name))) << name;
    e2e::RemoveFile(e2e::JoinPath(dir, name));
  }
}

}  // namespace
