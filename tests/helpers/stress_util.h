// Helpers of the crash and contention tests: child processes, counts that a developer may
// lower for a quick local run, and whole-file reads.
#ifndef TNV_TESTS_HELPERS_STRESS_UTIL_H_
#define TNV_TESTS_HELPERS_STRESS_UTIL_H_

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace tnv {
namespace stress {

// TNV_STRESS_SCALE (a percentage, 100 by default) scales every count, for local iteration only.
inline int Scaled(int count) {
  const char* scale = getenv("TNV_STRESS_SCALE");
  int percent = scale != nullptr && scale[0] != '\0' ? atoi(scale) : 100;
  if (percent <= 0) percent = 100;
  int scaled = static_cast<int>(static_cast<long long>(count) * percent / 100);
  return scaled > 0 ? scaled : 1;
}

// Runs fn in a child process, which exits with fn's status; returns the child's id.
template <typename Fn>
pid_t Spawn(Fn fn) {
  pid_t pid = fork();
  if (pid == 0) _exit(fn());
  return pid;
}

// The exit status of a child, or -1 when it did not exit by itself.
inline int WaitExit(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace stress
}  // namespace tnv

#endif  // TNV_TESTS_HELPERS_STRESS_UTIL_H_
