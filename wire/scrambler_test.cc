#include "wire/scrambler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "helpers/scramble_vectors.h"

namespace tnv {
namespace {

std::string ScrambleOf(const std::string& data) {
  std::string out(2 * data.size() + 5, '\x55');
  Scramble(&out[0], data.data(), static_cast<uint32_t>(data.size()));
  return out;
}

// What Scramble wrote: the text up to its NUL.
std::string TextOf(const std::string& buffer) { return std::string(buffer.c_str()); }

TEST(ScramblerTest, AlphabetHas99Characters) {
  EXPECT_EQ(strlen(kScrambleAlphabet), 99u);
  EXPECT_EQ(kScrambleAlphabet[0], 'E');
  EXPECT_EQ(kScrambleAlphabet[98], 'd');
}

TEST(ScramblerTest, HashText) {
  struct Case {
    const char* text;
    uint32_t hash;
  } cases[] = {
      {"", 0u},
      {"abc", 96354u},
      {"\xff", 4294967295u},                   // the byte counts as -1
      {"\xe9t\xe9", 4294948766u},              // signed bytes inside a text
      {"http://127.0.0.1:1/settings", 2110921584u},
  };
  for (const Case& c : cases) EXPECT_EQ(HashText(c.text), c.hash) << c.text;
}

TEST(ScramblerTest, DecodeHexPair) {
  struct Case {
    const char* pair;
    uint32_t low_byte;
  } cases[] = {
      {"00", 0x00}, {"9F", 0x9F}, {"A0", 0xA0}, {"FF", 0xFF},
      {"0a", 42},                  // a lowercase second digit sets an extra bit
      {":@", (3 << 4) | 9},        // colon to at-sign decode as 3 to 9
      {"5", 0x50},                 // a NUL as second digit counts as 0
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeHexPair(c.pair) & 0xFF, c.low_byte) << c.pair;
}

TEST(ScramblerTest, KnownVectors) {
  for (const ScrambleVector& c : ScrambleVectors()) {
    std::string out = ScrambleOf(c.data);
    EXPECT_EQ(TextOf(out), c.scrambled);
    EXPECT_EQ(out[2 + 2 * c.data.size()], '\0');
    EXPECT_EQ(out[3 + 2 * c.data.size()], '\x55') << "nothing written past the NUL";
  }
}

TEST(ScramblerTest, SeedStopsAtLengthWhenDataHasNoZeroByte) {
  // "abcdef" cut to 3 bytes scrambles as "abc": the hash ends with the data.
  std::string out(11, '\x55');
  Scramble(&out[0], "abcdef", 3);
  EXPECT_EQ(TextOf(out), "BD1D5A51");
}

TEST(ScramblerTest, UnscrambleCapacities) {
  const std::string data = "abc";
  const std::string text = TextOf(ScrambleOf(data));
  struct Case {
    uint32_t count;
    std::string expected;  // the whole out buffer of 6 bytes, which starts as "######"
  } cases[] = {
      {1, std::string("a#####")},
      {2, std::string("ab####")},
      {3, std::string("abc###")},             // exactly n: no terminator
      {4, std::string("abc###")},             // n + 1: still no terminator
      {5, std::string("abc\0##", 6)},         // n + 2: a NUL follows
      {6, std::string("abc\0##", 6)},
  };
  for (const Case& c : cases) {
    std::string out(6, '#');
    Unscramble(&out[0], text.c_str(), c.count);
    EXPECT_EQ(out, c.expected) << c.count;
  }
}

TEST(ScramblerTest, UnscrambleRestoresEveryByteValue) {
  std::string data;
  for (int i = 0; i < 256; ++i) data.push_back(static_cast<char>(255 - i));
  std::string text = TextOf(ScrambleOf(data));
  std::string out(258, '#');
  Unscramble(&out[0], text.c_str(), 258);
  EXPECT_EQ(out.substr(0, 256), data);
  EXPECT_EQ(out[256], '\0');
}

TEST(ScramblerTest, UnscrambleStopsAtTheFirstPairThatIsNotHex) {
  const std::string text = TextOf(ScrambleOf("abcd"));  // BD 1D 5A 51 ..
  for (char bad : {'a', ' ', '\r', 'G', '/'}) {
    std::string damaged = text;
    damaged[6] = bad;  // the first character of the third pair
    std::string out(8, '#');
    Unscramble(&out[0], damaged.c_str(), 8);
    EXPECT_EQ(out, std::string("ab\0#####", 8)) << static_cast<int>(bad);
  }
  // Only the first character of a pair is tested.
  std::string second = text;
  second[7] = 'x';
  std::string out(8, '#');
  Unscramble(&out[0], second.c_str(), 8);
  EXPECT_EQ(out.substr(0, 2), "ab");
  EXPECT_NE(out[2], 'c');
  EXPECT_EQ(out[4], '\0');
}

TEST(ScramblerTest, UnscrambleOfTheOffsetAloneWritesOnlyANul) {
  std::string out(4, '#');
  Unscramble(&out[0], "D9", 4);
  EXPECT_EQ(out, std::string("\0###", 4));
}

TEST(ScramblerTest, UnscrambleReadsNothingPastAShortText) {
  // Texts shorter than the offset hold no pairs; the buffers are exactly as long as the text.
  for (const char* text : {"", "D"}) {
    std::string copy(text);
    char* exact = new char[copy.size() + 1];
    memcpy(exact, copy.c_str(), copy.size() + 1);
    std::string out(4, '#');
    Unscramble(&out[0], exact, 4);
    EXPECT_EQ(out, std::string("\0###", 4));
    delete[] exact;
  }
}

TEST(ScramblerTest, UnscrambleIgnoresPairsBeyondTheCapacity) {
  std::string text = TextOf(ScrambleOf("abcdefgh"));
  std::string out(8, '#');
  Unscramble(&out[0], text.c_str(), 3);
  EXPECT_EQ(out, "abc#####");
}

TEST(ScramblerTest, MissingLastDigitDecodesWithLowDigitZero) {
  std::string data = "abc";
  std::string text = TextOf(ScrambleOf(data));
  text.pop_back();  // "BD1D5A5"
  std::string out(6, '#');
  Unscramble(&out[0], text.c_str(), 6);
  unsigned char k = 0xBD;
  unsigned char stored_high =
      static_cast<unsigned char>(('c' ^ kScrambleAlphabet[(k + 2) % 99]) & 0xF0);
  EXPECT_EQ(out.substr(0, 2), "ab");
  EXPECT_EQ(static_cast<unsigned char>(out[2]),
            static_cast<unsigned char>(stored_high ^ kScrambleAlphabet[(k + 2) % 99]));
  EXPECT_EQ(out[3], '\0');
}

}  // namespace
}  // namespace tnv
