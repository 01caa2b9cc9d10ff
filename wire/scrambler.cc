#include "wire/scrambler.h"

namespace tnv {

const char kScrambleAlphabet[kScrambleAlphabetSize + 1] =
    "EIG.6|vbuirv#,2Q_@cSHn.eZjbZxEMJm.-ykw8*NSt24soA!/#/D06WYrD}efwh&O3PBE}XV]x;<P,,QCFFbE^R>]|"
    "82jK-efd";

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The library's own generator, so that the host's rand() sequence is left alone and every
// build scrambles alike.
uint32_t FirstDraw(uint32_t seed) {
  uint32_t state = seed * 214013u + 2531011u;
  return (state >> 16) & 0x7FFFu;
}

uint32_t DigitValue(unsigned char c) { return c <= 0x39 ? (c & 0x0Fu) : ((c - 55u) & 0xFFu); }

// The hash of the bytes before the first zero byte, at most length of them.
uint32_t SeedOf(const unsigned char* data, uint32_t length) {
  uint32_t h = 0;
  for (uint32_t i = 0; i < length && data[i] != 0; ++i) {
    h = h * 31u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(data[i])));
  }
  return h;
}

void PutHex(char* out, uint32_t value) {
  out[0] = kHexDigits[(value >> 4) & 0x0F];
  out[1] = kHexDigits[value & 0x0F];
}

}  // namespace

uint32_t HashText(const char* text) {
  uint32_t h = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    h = h * 31u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
  }
  return h;
}

uint32_t DecodeHexPair(const char* p) {
  return (DigitValue(static_cast<unsigned char>(p[0])) << 4) |
         DigitValue(static_cast<unsigned char>(p[1]));
}

void Scramble(char* out, const void* data, uint32_t length) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  uint32_t k = ~FirstDraw(SeedOf(bytes, length)) & 0xFFu;
  PutHex(out, k);
  for (uint32_t i = 0; i < length; ++i) {
    PutHex(out + 2 + 2 * i,
           bytes[i] ^ static_cast<unsigned char>(kScrambleAlphabet[(k + i) % kScrambleAlphabetSize]));
  }
  out[2 + 2 * length] = '\0';
}

void Unscramble(char* out, const char* text, uint32_t count) {
  uint32_t i = 0;
  // A text too short to hold the offset holds no pairs either; nothing past its end is read.
  bool has_pairs = text[0] != '\0' && text[1] != '\0';
  uint32_t k = has_pairs ? DecodeHexPair(text) & 0xFFu : 0;
  while (has_pairs && i < count) {
    const char* pair = text + 2 + 2 * i;
    unsigned char c = static_cast<unsigned char>(pair[0]);
    if (c < 0x30 || c > 0x46) break;
    out[i] = static_cast<char>((DecodeHexPair(pair) & 0xFFu) ^
                               static_cast<unsigned char>(kScrambleAlphabet[(k + i) % kScrambleAlphabetSize]));
    ++i;
    if (pair[1] == '\0') break;
  }
  if (i + 1 < count) out[i] = '\0';
}

}  // namespace tnv
