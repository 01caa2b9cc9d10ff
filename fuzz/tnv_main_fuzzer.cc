// TNVMain as macro code calls it, one call after another: each call is a function number, an
// argument (its parts apart by NULs) and the caller's 252-byte buffer. Nothing may reach the
// network: the harness refuses to run where the library's services are reachable, and is run
// in a network namespace of its own (scripts/fuzz.sh). The answer is always a text of at most
// 250 characters with positions 250 and 251 zero, and the return value 0 or 1.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "api/tnv_main.h"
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

bool Reachable(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return connected;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (Reachable(16239) || Reachable(16240)) {
    fprintf(stderr, "tnv_main fuzzer: a service answers on 127.0.0.1; run it with unshare -n\n");
    abort();
  }
  tnv::fuzz::UsePrivateFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tnv::fuzz::Input input(data, size);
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
    std::string argument = input.Line();
    std::string buffer_bytes = input.Line();
    // The output file of function -10 stays in the harness's folder.
    if (number == -10) {
      for (char& c : argument) {
        if (c == '/' || c == '\\') c = '_';
      }
    }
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

    const int32_t result = TNVMain(number, (flags & 1) ? nullptr : arg.get(), buffer.data());
    FUZZ_CHECK(result == 0 || result == 1);
    FUZZ_CHECK(buffer[250] == '\0' && buffer[251] == '\0');
  }
  // The log and the caches of the calls do not pile up over millions of runs.
  unlink("Tarnavo.log");
  return 0;
}
