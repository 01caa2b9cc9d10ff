#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "support/settings_store.h"

#include "platform/env.h"
#include "wire/scrambler.h"
#include "wire/settings_record.h"
#include "helpers/fresh_settings.h"

namespace tnv {
namespace {

const char kErr[] = "Err: registry";

// Each test has a settings key of its own: a fresh XDG_CONFIG_HOME.
class SettingsStoreTest : public FreshSettingsTest {
 protected:
  // ReadValue into a buffer of capacity bytes that starts as 0xEE bytes.
  std::string Read(const char* name, int32_t capacity, bool unscramble, bool* ok) {
    std::string out(static_cast<size_t>(capacity), '\xEE');
    *ok = settings_.ReadValue(name, &out[0], capacity, unscramble);
    return out;
  }

  static std::string Padded(const std::string& text, size_t capacity) {
    std::string out = text.substr(0, capacity);
    out.resize(capacity, '\0');
    return out;
  }

  CSettingsStore settings_{Env::Default()};
};

TEST_F(SettingsStoreTest, MissingValueReadsAsErrRegistryAndCreatesTheKey) {
  bool ok = true;
  EXPECT_EQ(Read("URLHELP", 1020, false, &ok), Padded(kErr, 1020));
  EXPECT_FALSE(ok);
  EXPECT_EQ(Read("URLHELP", 5, false, &ok), Padded("Err:", 5));  // cut, and still ended
  EXPECT_FALSE(ok);
  EXPECT_EQ(Read("URLHELP", 60, true, &ok), Padded(kErr, 60));
  std::string db = config_ + "/Tarnavo3/registry.sqlite3";
  EXPECT_EQ(access(db.c_str(), F_OK), 0) << "the first operation creates the key";
}

TEST_F(SettingsStoreTest, StringOf60CharactersReadWithSeveralCapacities) {
  const std::string text = "http://127.0.0.1:16240/beta/tnvmgr.aspx?cmd=content&id=Help0";
  ASSERT_EQ(text.size(), 60u);
  ASSERT_TRUE(settings_.WriteString("URLHELP", text.c_str()));
  struct Case {
    int32_t capacity;
    bool ok;
    std::string expected;
  } cases[] = {
      {1020, true, Padded(text, 1020)},
      {61, true, Padded(text, 61)},      // the text and its terminator fill the buffer
      {60, false, Padded(kErr, 60)},     // no room for the terminator: a cut text is absent
      {40, false, Padded(kErr, 40)},
      {28, false, Padded(kErr, 28)},
      {27, false, Padded(kErr, 27)},     // 61 bytes exceed the 59-byte work buffer
      {20, false, Padded(kErr, 20)},
      {13, false, Padded("Err: registr", 13)},
  };
  for (const Case& c : cases) {
    bool ok = !c.ok;
    EXPECT_EQ(Read("URLHELP", c.capacity, false, &ok), c.expected) << c.capacity;
    EXPECT_EQ(ok, c.ok) << c.capacity;
  }
}

TEST_F(SettingsStoreTest, EmptyStringReadsAsTheEmptyText) {
  ASSERT_TRUE(settings_.WriteString("URLABOUT", ""));
  bool ok = false;
  EXPECT_EQ(Read("URLABOUT", 16, false, &ok), std::string(16, '\0'));
  EXPECT_TRUE(ok);
}

// A text shown as stored (function -9) is cut to its buffer; one used as an address is not,
// since a cut address would be a wrong one. Data larger than the work buffer reads as missing.
TEST_F(SettingsStoreTest, LongTextsAreCutForShowingAndAbsentForUse) {
  constexpr int32_t kCapacity = 1020;
  const size_t work_room = 2 * kCapacity + 5;  // holds the text and its NUL
  for (size_t length : {size_t{1019}, size_t{1020}, size_t{1500}, work_room - 1, work_room}) {
    std::string text(length, 'u');
    for (size_t i = 0; i < length; i += 7) text[i] = static_cast<char>('a' + i % 26);
    ASSERT_TRUE(settings_.WriteString("URLHELP", text.c_str()));
    const bool fits_work = length + 1 <= work_room;
    std::string out(kCapacity, '\xEE');
    EXPECT_EQ(settings_.ReadText("URLHELP", &out[0], kCapacity), fits_work) << length;
    EXPECT_EQ(out, Padded(fits_work ? text.substr(0, kCapacity - 1) : kErr, kCapacity)) << length;
    bool ok = true;
    EXPECT_EQ(Read("URLHELP", kCapacity, false, &ok),
              Padded(length < kCapacity ? text : kErr, kCapacity)) << length;
    EXPECT_EQ(ok, length < kCapacity) << length;
  }
}

TEST_F(SettingsStoreTest, ScrambledRecordReadRawAndUnscrambled) {
  unsigned char record[kSettingsRecordSize];
  for (uint32_t i = 0; i < kSettingsRecordSize; ++i) {
    record[i] = static_cast<unsigned char>(i * 7 + 3);
  }
  ASSERT_TRUE(settings_.WriteScrambled(kSettingsRecordValue, record, sizeof(record)));
  char scrambled[2 * kSettingsRecordSize + 5];
  Scramble(scrambled, record, sizeof(record));
  ASSERT_EQ(strlen(scrambled), 122u);

  bool ok = false;
  // Raw, as function -9 reads it: the last digit gives way to the terminator.
  EXPECT_EQ(Read(kSettingsRecordValue, 1020, false, &ok),
            Padded(std::string(scrambled, 121), 1020));
  EXPECT_TRUE(ok);
  EXPECT_EQ(Read(kSettingsRecordValue, 121, false, &ok), Padded(kErr, 121));
  EXPECT_FALSE(ok);

  std::string out = Read(kSettingsRecordValue, 60, true, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(0, memcmp(out.data(), record, 59));
  // Byte 59 comes back with its low digit taken as 0.
  uint32_t k = DecodeHexPair(scrambled) & 0xFF;
  unsigned char key = static_cast<unsigned char>(kScrambleAlphabet[(k + 59) % 99]);
  unsigned char stored = static_cast<unsigned char>(record[59] ^ key);
  EXPECT_EQ(static_cast<unsigned char>(out[59]),
            static_cast<unsigned char>((stored & 0xF0) ^ key));
}

TEST_F(SettingsStoreTest, ValueOfTheOtherForm) {
  // A string read with unscrambling stops at its first character that is not a hex digit.
  ASSERT_TRUE(settings_.WriteString("URLLOOKUP", "http://x"));
  bool ok = false;
  std::string out = Read("URLLOOKUP", 8, true, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(out[0], '\0');
}

TEST_F(SettingsStoreTest, DefaultIfMissing) {
  ASSERT_TRUE(settings_.WriteString("URLABOUT", ""));
  ASSERT_TRUE(settings_.WriteString("URLHELP", "kept"));
  // Values too long for any buffer of the library are the user's all the same.
  ASSERT_TRUE(settings_.WriteString("RSSNEWS", std::string(10240, 'x').c_str()));
  ASSERT_TRUE(settings_.WriteString("URLTNVMGR", std::string(4101, 'y').c_str()));
  for (const char* name : {"URLABOUT", "URLHELP", "RSSNEWS", "URLTNVMGR", "URLLOOKUP"}) {
    settings_.DefaultIfMissing(name, "default");
  }
  bool ok = false;
  EXPECT_EQ(Read("URLABOUT", 8, false, &ok), std::string(8, '\0'));
  EXPECT_EQ(Read("URLHELP", 8, false, &ok), Padded("kept", 8));
  EXPECT_EQ(Read("RSSNEWS", 10241, false, &ok), Padded(std::string(10240, 'x'), 10241));
  EXPECT_EQ(Read("URLTNVMGR", 4102, false, &ok), Padded(std::string(4101, 'y'), 4102));
  EXPECT_EQ(Read("URLLOOKUP", 8, false, &ok), Padded("default", 8));
}

TEST_F(SettingsStoreTest, WithoutAHomeTheKeyCannotBeOpened) {
  const char* home = getenv("HOME");
  std::string saved_home = home != nullptr ? home : "";
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  EXPECT_FALSE(settings_.WriteString("URLHELP", "x"));
  EXPECT_FALSE(settings_.WriteScrambled("0x35f0", "x", 2));
  bool ok = true;
  EXPECT_EQ(Read("URLHELP", 20, false, &ok), Padded(kErr, 20));
  EXPECT_FALSE(ok);
  settings_.DefaultIfMissing("URLHELP", "x");  // nothing to write to, and no crash
  setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
}  // namespace tnv
