// The scrambled text form of stored and received values, and the string hash.
//
// Scrambled text: a start offset k as two uppercase hexadecimal digits, then each data byte
// XOR-ed with ScrambleAlphabet[(k + i) mod 99], as two uppercase hexadecimal digits.
#ifndef TNV_WIRE_SCRAMBLER_H_
#define TNV_WIRE_SCRAMBLER_H_

#include <cstdint>

namespace tnv {

constexpr uint32_t kScrambleAlphabetSize = 99;
extern const char kScrambleAlphabet[kScrambleAlphabetSize + 1];

// h = h * 31 + c over the signed 8-bit characters of text, modulo 2^32.
uint32_t HashText(const char* text);
// The value of two hexadecimal digits, by the same arithmetic for any other character.
uint32_t DecodeHexPair(const char* p);
// Writes the 2 + 2 * length characters of the scrambled form and a NUL; out has room for
// 2 * length + 3 bytes.
void Scramble(char* out, const void* data, uint32_t length);
// Decodes at most count bytes of text into out; a NUL follows when fewer than count - 1
// bytes were decoded.
void Unscramble(char* out, const char* text, uint32_t count);

}  // namespace tnv

#endif  // TNV_WIRE_SCRAMBLER_H_
