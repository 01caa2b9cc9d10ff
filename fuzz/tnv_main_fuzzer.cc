// TNVMain as macro code calls it, one call after another: each call is a function number, an
// argument (its parts apart by NULs), the caller's 252-byte buffer and what the web answers
// while the call runs. The library runs on the in-memory test platform (tests/env) with
// globals of its own for each input: files and settings live in memory and every HTTP request
// of a call gets that call's scripted reply, so nothing reaches the disk or the network, and an
// input replays alike (the fresh globals cost about a third of a run). The answer is always a
// text of at most 250 characters with positions 250 and 251 zero, and the return value 0 or 1.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "api/globals.h"
#include "api/tnv_main.h"
#include "feeds/local_feed.h"
#include "feeds/quote_feed.h"
#include "fuzz_env.h"

namespace {

// The numbers macro code uses; any other 32-bit number is reached through the escape byte.
const int32_t kNumbers[] = {-13, -12, -11, -10, -9, -8, -7, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8,
                            9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
                            26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42,
                            1001, 1019, 1020, 1021, 1022, 1023, 1101};
constexpr size_t kNumberCount = sizeof(kNumbers) / sizeof(kNumbers[0]);
constexpr size_t kBufferSize = 252;
constexpr int kMaxCalls = 8;

// What the web answers every request of one call: the flags byte chooses no session, no
// response, the status, small pieces and a read that fails at the end; then two length bytes
// and the body.
void ScriptReply(tnv::fuzz::Input& input, uint8_t flags, tnv::Script* script) {
  static const uint32_t kStatus[] = {200, 200, 404, 500};
  script->session = (flags & 0x02) == 0;
  script->response = (flags & 0x04) == 0;
  script->status = kStatus[(flags >> 3) & 3];
  script->piece = (flags & 0x20) ? 7 : 1u << 30;
  script->fail_at_end = (flags & 0x40) != 0;
  const size_t length = static_cast<size_t>(input.Byte()) << 8 | input.Byte();
  script->body.clear();
  for (size_t i = 0; i < length && !input.Empty(); ++i) {
    script->body += static_cast<char>(input.Byte());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tnv::fuzz::Input input(data, size);
  tnv::fuzz::FuzzEnv env;
  std::unique_ptr<tnv::Globals> globals(new tnv::Globals(&env));
  // What the feeds keep for the whole process, as a library just loaded has it.
  tnv::ResetLocalVersionForTesting();
  tnv::ResetQuoteSourceUrlForTesting();
  for (int call = 0; call < kMaxCalls && !input.Empty(); ++call) {
    const uint8_t selector = input.Byte();
    int32_t number;
    if (selector == 0xFF) {
      uint32_t raw = 0;
      for (int i = 0; i < 4; ++i) raw = raw << 8 | input.Byte();
      number = static_cast<int32_t>(raw);
    } else {
      number = kNumbers[selector % kNumberCount];
    }
    const uint8_t flags = input.Byte();
    const std::string argument = input.Line();
    const std::string buffer_bytes = input.Line();
    ScriptReply(input, flags, &env.script);
    // The argument is a heap block of exactly the caller's bytes, so that a read past them is
    // caught: its parts and the NUL of the last one. Function -10 reads a name part after the
    // URL; a caller without one ends the URL with two NULs.
    std::vector<char> bytes(argument.begin(), argument.end());
    bytes.push_back('\0');
    if (number == -10 && memchr(argument.data(), '\0', argument.size()) == nullptr) {
      bytes.push_back('\0');
    }
    std::unique_ptr<char[]> arg(new char[bytes.size()]);
    memcpy(arg.get(), bytes.data(), bytes.size());
    std::vector<char> buffer(kBufferSize, '\0');
    memcpy(buffer.data(), buffer_bytes.data(), std::min(buffer_bytes.size(), kBufferSize));

    const int32_t result =
        tnv::CallTNVMain(*globals, number, (flags & 1) ? nullptr : arg.get(), buffer.data());
    FUZZ_CHECK(result == 0 || result == 1);
    FUZZ_CHECK(buffer[250] == '\0' && buffer[251] == '\0');
  }
  return 0;
}
