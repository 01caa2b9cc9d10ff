// Known scrambled forms, checked against the scrambler of each build: data bytes and the text
// that Scramble writes for them (its start offset comes from the data, so the text is fixed).
#ifndef TNV_TESTS_HELPERS_SCRAMBLE_VECTORS_H_
#define TNV_TESTS_HELPERS_SCRAMBLE_VECTORS_H_

#include <cstring>
#include <string>
#include <vector>

namespace tnv {

struct ScrambleVector {
  std::string data;
  const char* scrambled;
};

inline std::vector<ScrambleVector> ScrambleVectors() {
  // A settings record: level 3, time text "12:30pm", the cache switched on.
  std::string record(60, '\0');
  record[4] = 3;
  memcpy(&record[12], "12:30pm", 7);
  record[28] = 1;
  return {
      {"", "D9"},
      {"abc", "BD1D5A51"},
      {std::string("\0\1\2", 3), "D953496C"},  // a leading zero byte seeds with 0
      {"Hello, World!", "B50E230E29317E1E0A134A5E0E6A"},
      {"\xe9t\xe9", "38B006AD"},
      {"\xff\xff\xff\xff\xff", "1FB592D1D286"},
      {std::string("http://127.0.0.1:1/settings") + std::string(1, '\0'),
       "B52E321635647D116C4E0F1C5A651D4B575E7466344B42081F0C121A72"},
      {record,
       "D953486E2E665A6A625A78454D7B5F141E491B1A382A4E53743234736F40212F232F443036575972447D6566"
       "7768264F335042457D58565D783B3C502C"},
  };
}

}  // namespace tnv

#endif  // TNV_TESTS_HELPERS_SCRAMBLE_VECTORS_H_
