// The settings store through the library: function -9 reads values as stored, and the values
// the library writes have the stored forms of the registry (REG_SZ with its terminator,
// REG_BINARY without one), read back around the library.
#include <gtest/gtest.h>

#include <string>

#include "helpers/harness.h"
#include "helpers/store_access.h"
#include "helpers/support_setup.h"

namespace {

class SupportStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    e2e::ClearStoredValues();
    e2e::StoreSettingsRecord(0);
    lib_.Load();
  }
  void TearDown() override { lib_.Unload(); }

  e2e::Library lib_;
};

TEST_F(SupportStoreTest, FunctionMinus9ReadsStoredTexts) {
  const std::string sixty(60, 'u');
  e2e::PutStoredString("URLHELP", sixty);
  e2e::PutStoredString("EMPTYVALUE", "");
  e2e::PutStoredString("LONGVALUE", std::string(300, 'v'));
  e2e::PutStoredString("FULLBUFFER", std::string(1020, 'f'));  // fills the 1020-byte buffer
  e2e::PutStoredString("LONGEST", std::string(2 * 1020 + 4, 'g'));  // fills the read buffer
  e2e::PutStoredString("TOOLONG", std::string(2 * 1020 + 5, 'w'));  // 2046 bytes stored
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"URLHELP", sixty},
      {"urlhelp", sixty},  // names compare case-insensitively
      {"EMPTYVALUE", ""},
      {"LONGVALUE", std::string(250, 'v')},  // the caller's buffer gets 250 characters
      // Shown cut to the 1020-byte buffer, terminated; the caller gets 250 characters.
      {"FULLBUFFER", std::string(250, 'f')},
      {"LONGEST", std::string(250, 'g')},
      {"TOOLONG", "Err: registry"},
      {"NOSUCHVALUE", "Err: registry"},
      {"", "Err: registry"},
  };
  for (const Case& c : cases) {
    e2e::Library::Result r = lib_.Call(-9, c.name);
    EXPECT_EQ(r.value, 1) << c.name;
    EXPECT_EQ(r.text, c.text) << c.name;
    EXPECT_EQ(r.raw[250], 0);
    EXPECT_EQ(r.raw[251], 0);
  }
  // A null argument reads the value of the empty name.
  EXPECT_EQ(lib_.Call(-9, nullptr).text, "Err: registry");
}

// Every stored name, at lengths around the buffers the library reads them into (255, 512,
// 1020 bytes), through the calls that read them: nothing is read or written past a buffer,
// a value too long for its buffer counts as absent, and no value is overwritten for being
// long.
TEST_F(SupportStoreTest, LongStoredValuesAreNeverReadPastTheirBuffers) {
  const char* kNames[] = {"RSSNEWS",  "URLABOUT",    "URLTNVMGR",  "URLHELP", "URLLOOKUP",
                          "0x082b",   "0x35f0",      "URLSETTINGS", "URLHISTORY"};
  for (size_t length : {511u, 512u, 600u, 5000u}) {
    SCOPED_TRACE(length);
    lib_.Unload();
    e2e::ClearStoredValues();
    // Hexadecimal digits, so that the scrambled names hold a value of the scrambled form.
    std::string text(length, 'A');
    for (const char* name : kNames) {
      const bool scrambled = name[0] == '0';
      e2e::PutStoredValue(name, scrambled ? e2e::kRegBinary : e2e::kRegSz,
                          scrambled ? text : text + std::string(1, '\0'));
    }
    lib_.Load();
    EXPECT_EQ(lib_.Call(-2, nullptr).text, "Ready");
    EXPECT_EQ(lib_.Call(1, "MSFT").value, 1);
    const std::string cell = std::string("2024013120241231") + '\0' + '\1' + '\1';
    EXPECT_EQ(lib_.Call(1022, "MSFT", cell).text, "") << "no address fits: no request";
    EXPECT_EQ(lib_.Call(1001, nullptr).text, "00:00:00") << "an unreadable record: defaults";
    for (const char* name : kNames) {
      e2e::Library::Result r = lib_.Call(-9, name);
      EXPECT_EQ(r.value, 1) << name;
      EXPECT_EQ(r.raw[250], 0) << name;
      EXPECT_EQ(r.raw[251], 0) << name;
      if (std::string(name) == "0x082b") continue;  // replaced by the default record
      EXPECT_EQ(r.text, length < 1020 ? text.substr(0, 250) : "Err: registry") << name;
      uint32_t type = 0;
      std::string bytes;
      ASSERT_TRUE(e2e::GetStoredValue(name, &type, &bytes)) << name;
      EXPECT_EQ(bytes.substr(0, length), text) << name << ": stored as it was";
    }
  }
}

TEST_F(SupportStoreTest, NamesWithAwkwardCharactersAreReadAsGiven) {
  const std::string names[] = {
      "it's",           "say \"hi\"",        "100%s%n%d%%", "C:\\dir\\value",
      std::string(1000, 'n'), "x'); DELETE FROM reg_values; --",
  };
  for (size_t i = 0; i < sizeof(names) / sizeof(names[0]); ++i) {
    e2e::PutStoredString(names[i], "value " + std::to_string(i));
  }
  for (size_t i = 0; i < sizeof(names) / sizeof(names[0]); ++i) {
    e2e::Library::Result r = lib_.Call(-9, names[i].c_str());
    EXPECT_EQ(r.value, 1);
    EXPECT_EQ(r.text, "value " + std::to_string(i)) << names[i].substr(0, 40);
  }
  EXPECT_EQ(lib_.Call(-9, "it's").text, "value 0") << "every value is still there";
}

TEST_F(SupportStoreTest, LongAddressesAreNotReplacedByDefaults) {
  lib_.Unload();
  const std::string help(10240, 'h');
  const std::string manager(4101, 'm');
  e2e::PutStoredString("URLHELP", help);
  e2e::PutStoredString("URLTNVMGR", manager);
  lib_.Load();
  lib_.Call(-2, nullptr);  // the first call writes the defaults of the missing values only
  uint32_t type = 0;
  std::string bytes;
  ASSERT_TRUE(e2e::GetStoredValue("URLHELP", &type, &bytes));
  EXPECT_EQ(bytes, help + std::string(1, '\0'));
  ASSERT_TRUE(e2e::GetStoredValue("URLTNVMGR", &type, &bytes));
  EXPECT_EQ(bytes, manager + std::string(1, '\0'));
  ASSERT_TRUE(e2e::GetStoredValue("URLABOUT", &type, &bytes));
  EXPECT_EQ(bytes.compare(0, 4, "http"), 0) << "a missing value gets its default";
}

TEST_F(SupportStoreTest, TheLibraryWritesTheStoredForms) {
  e2e::ClearStoredValues();
  e2e::PutStoredString("URLSETTINGS", e2e::kClosedSettingsUrl);
  e2e::PutStoredString("URLHELP", "");  // an existing value stays, also an empty one
  lib_.Call(-2, nullptr);               // the first call writes the defaults
  uint32_t type = 0;
  std::string bytes;

  ASSERT_TRUE(e2e::GetStoredValue("URLHELP", &type, &bytes));
  EXPECT_EQ(type, e2e::kRegSz);
  EXPECT_EQ(bytes, std::string(1, '\0'));

  for (const char* name : {"RSSNEWS", "URLABOUT", "URLTNVMGR", "URLLOOKUP"}) {
    ASSERT_TRUE(e2e::GetStoredValue(name, &type, &bytes)) << name;
    EXPECT_EQ(type, e2e::kRegSz) << name;
    ASSERT_GE(bytes.size(), 2u) << name;
    EXPECT_EQ(bytes.back(), '\0') << name << ": the text and its terminator";
    EXPECT_EQ(bytes.find('\0'), bytes.size() - 1) << name;
    EXPECT_EQ(bytes.compare(0, 4, "http"), 0) << name;
    // What function -9 returns is the stored text without its terminator.
    EXPECT_EQ(lib_.Call(-9, name).text, bytes.substr(0, bytes.size() - 1).substr(0, 250)) << name;
  }

  ASSERT_TRUE(e2e::GetStoredValue("0x082b", &type, &bytes));
  EXPECT_EQ(type, e2e::kRegBinary);
  ASSERT_EQ(bytes.size(), 122u) << "2 + 2 * 60 characters, no terminator";
  EXPECT_EQ(bytes.find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

}  // namespace
