// The calling contract of TNVMain, through the library file.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "helpers/harness.h"
#include "helpers/store_access.h"

namespace {

const char kNotFoundTail[] = "\" not found. Make sure TNVSymbols() has proper symbol selected.";

class DispatchTest : public ::testing::Test {
 protected:
  // A settings service that answers without a reply, so no connection fails on the first call.
  void SetUp() override {
    e2e::ClearStoredValues();
    e2e::PutStoredString("URLSETTINGS", e2e::FixtureUrl("/echo?body=ok"));
    lib_.Load();
  }
  void TearDown() override {
    lib_.Call(-13, nullptr);
    lib_.Unload();
  }

  // Every byte after the result text, up to position 251, is zero.
  static void ExpectZeroTail(const e2e::Library::Result& r) {
    for (size_t i = r.text.size(); i < 252; ++i) {
      ASSERT_EQ(r.raw[i], 0) << "position " << i;
    }
  }

  e2e::Library lib_;
};

TEST_F(DispatchTest, FixedAnswers) {
  struct Case {
    int32_t number;
    const char* text;
  } cases[] = {{-2, "Ready"}, {-1, "3.0.0"}, {1021, "na"}, {1023, "na"},
               {-8, ""},      {-7, ""},      {-1000, ""},  {0, ""}};
  for (const Case& c : cases) {
    for (const char* argument : {static_cast<const char*>(nullptr), "MSFT"}) {
      e2e::Library::Result r = lib_.Call(c.number, argument);
      EXPECT_EQ(r.value, 1) << c.number;
      EXPECT_EQ(r.text, c.text) << c.number;
      ExpectZeroTail(r);
    }
  }
}

TEST_F(DispatchTest, TheLastMessageStaysOnceAConnectionFailed) {
  EXPECT_EQ(lib_.Call(0, nullptr).text, "");
  EXPECT_EQ(lib_.CallBytes(-10, std::string("http://127.0.0.1:1/x\0page.txt", 29)).text, "0");
  for (int i = 0; i < 2; ++i) {
    e2e::Library::Result r = lib_.Call(0, nullptr);
    EXPECT_EQ(r.value, 1);
    EXPECT_EQ(r.text, "Server unreachable. Check Internet connection.");
  }
  EXPECT_EQ(lib_.CallBytes(-10, e2e::FixtureUrl("/echo?body=fine") + std::string(1, '\0') + "page.txt").text, "1");
  EXPECT_EQ(lib_.Call(0, nullptr).text, "Server unreachable. Check Internet connection.");
}

// The first call of a load, even one with an invalid number, runs the initialisation: the
// settings exchange and the cleaning of the page caches. Later calls run neither.
TEST_F(DispatchTest, OnlyTheFirstCallInitialises) {
  lib_.Unload();
  e2e::HttpGet("/_reset");
  const std::string stale = e2e::JoinPath(e2e::TempDirectory(), "tmp00000001.txt");
  const std::string fresh = e2e::JoinPath(e2e::TempDirectory(), "rmp00000002.txt");
  e2e::WriteFile(stale, "old page");
  lib_.Load();

  EXPECT_EQ(lib_.Call(43, nullptr).text, "TNVMain:Invalid function number");
  EXPECT_EQ(e2e::HttpGet("/_hits?path=/echo"), "1");
  EXPECT_FALSE(e2e::FileExists(stale));

  e2e::WriteFile(fresh, "new page");
  EXPECT_EQ(lib_.Call(-1, nullptr).text, "3.0.0");
  EXPECT_EQ(lib_.Call(2, "MSFT").value, 0);
  EXPECT_EQ(e2e::HttpGet("/_hits?path=/echo"), "1");
  EXPECT_TRUE(e2e::FileExists(fresh));
  e2e::RemoveFile(fresh);
}

// The argument as a caller passes it: a heap block of exactly its bytes, so that a read past
// them is caught (under the address sanitizer).
e2e::Library::Result CallExact(e2e::Library& lib, int32_t number, const std::string& bytes) {
  std::unique_ptr<char[]> argument(new char[bytes.size()]);
  memcpy(argument.get(), bytes.data(), bytes.size());
  return lib.Call(number, argument.get());
}

// Nothing past part 0's NUL is read, except by function -10, which reads its name part up to
// that part's own NUL; a URL ended by two NULs has an empty name: nothing is fetched or written.
TEST_F(DispatchTest, ArgumentsAreReadNoFurtherThanTheCallerPassedThem) {
  for (int32_t number : {-13, -12, -11, -9, -2, 2, 27, 1001, 1019}) {
    EXPECT_EQ(CallExact(lib_, number, std::string("MSFT\0", 5)).value, number == 2 ? 0 : 1);
  }
  const std::string url = e2e::FixtureUrl("/echo?body=page");
  e2e::HttpGet("/_reset");
  EXPECT_EQ(CallExact(lib_, -10, url + std::string(2, '\0')).text, "0");
  EXPECT_EQ(e2e::Hits("/echo"), 0);
  e2e::RemoveFile("page.txt");
  EXPECT_EQ(CallExact(lib_, -10, url + std::string(1, '\0') + "page.txt" + std::string(1, '\0')).text,
            "1");
  EXPECT_EQ(e2e::ReadFile("page.txt"), "page");
  e2e::RemoveFile("page.txt");
}

TEST_F(DispatchTest, NumbersOutsideTheTableAreInvalid) {
  for (int32_t number : {43, 1000, 1002, 1018, 1024, 1100, 1102, -15, -14, -6, -3, -999, -1001,
                         2147483647, -2147483647 - 1}) {
    e2e::Library::Result r = lib_.Call(number, "MSFT");
    EXPECT_EQ(r.value, 1) << number;
    EXPECT_EQ(r.text, "TNVMain:Invalid function number") << number;
    ExpectZeroTail(r);
  }
}

TEST_F(DispatchTest, UnknownSymbolsFailTheCheckForNumbers2To26) {
  lib_.Call(1, "MSFT");
  for (int32_t number = 2; number <= 26; ++number) {
    e2e::Library::Result r = lib_.Call(number, "IBM");
    EXPECT_EQ(r.value, 0) << number;
    EXPECT_EQ(r.text, std::string("\"IBM") + kNotFoundTail) << number;
    ExpectZeroTail(r);
  }
  for (const char* argument : {"", "   ", static_cast<const char*>(nullptr)}) {
    e2e::Library::Result r = lib_.Call(2, argument);
    EXPECT_EQ(r.value, 0);
    EXPECT_EQ(r.text, std::string("\"") + (argument ? argument : "") + kNotFoundTail);
  }
}

TEST_F(DispatchTest, NumbersAbove26HaveNoCheck) {
  lib_.Call(1, "MSFT");
  for (int32_t number = 27; number <= 42; ++number) {
    e2e::Library::Result r = lib_.Call(number, "IBM");
    EXPECT_EQ(r.value, 1) << number;
    EXPECT_EQ(r.text, "") << number;
  }
}

TEST_F(DispatchTest, TheCheckIgnoresSpacesButTheFieldReadDoesNot) {
  lib_.Call(1, "MSFT");
  struct Case {
    const char* argument;
    int32_t value;
  } cases[] = {{"MSFT", 1}, {" MSFT", 1}, {"MS FT ", 1}, {"msft", 0}, {"MSFT\t", 0}};
  for (const Case& c : cases) {
    e2e::Library::Result r = lib_.Call(5, c.argument);
    EXPECT_EQ(r.value, c.value) << '"' << c.argument << '"';
    if (c.value == 1) {
      EXPECT_EQ(r.text, "");
    }
  }
}

TEST_F(DispatchTest, KeysOfTwelveCharactersAreNeverFound) {
  lib_.Call(1, "ABCDEFGHIJKLMN");
  EXPECT_EQ(lib_.Call(2, "ABCDEFGHIJK").value, 1);
  EXPECT_EQ(lib_.Call(2, "ABCDEFGHIJKL").value, 0);
  EXPECT_EQ(lib_.Call(2, "ABCDEFGHIJ K").value, 1);
}

TEST_F(DispatchTest, CountAndClear) {
  EXPECT_EQ(lib_.Call(-12, nullptr).text, "0");
  lib_.Call(1, "A,B;C D");
  lib_.Call(1, "B,E");
  EXPECT_EQ(lib_.Call(-12, nullptr).text, "5");
  EXPECT_EQ(lib_.Call(-13, nullptr).text, "");
  EXPECT_EQ(lib_.Call(-12, nullptr).text, "0");
  EXPECT_EQ(lib_.Call(2, "A").value, 0);
}

TEST_F(DispatchTest, LongResultsAreCutTo250Characters) {
  std::string symbol(300, 'X');
  e2e::Library::Result r = lib_.Call(2, symbol.c_str());
  EXPECT_EQ(r.value, 0);
  ASSERT_EQ(r.text.size(), 250u);
  EXPECT_EQ(r.text, ("\"" + symbol).substr(0, 250));
  EXPECT_EQ(r.raw[250], 0);
  EXPECT_EQ(r.raw[251], 0);
}

TEST_F(DispatchTest, AVeryLongSymbolIsCutInsideTheMessage) {
  std::string symbol(5000, 'Y');
  e2e::Library::Result r = lib_.Call(3, symbol.c_str());
  EXPECT_EQ(r.value, 0);
  EXPECT_EQ(r.text.size(), 250u);
}

TEST_F(DispatchTest, TheGlobalStateStartsAfreshWithEveryLoad) {
  lib_.Call(1, "MSFT");
  EXPECT_EQ(lib_.Call(-12, nullptr).text, "1");
  lib_.Unload();
  lib_.Load();
  EXPECT_EQ(lib_.Call(-12, nullptr).text, "0");
}

}  // namespace
