// tnv serve in a process of its own, for the benchmarks and the soak test: started with the
// given options, its port read from its first line, stopped (SIGTERM) when it goes.
#ifndef TNV_TESTS_HELPERS_SERVE_PROCESS_H_
#define TNV_TESTS_HELPERS_SERVE_PROCESS_H_

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

extern char** environ;

class ServeProcess {
 public:
  ServeProcess() = default;
  ServeProcess(const ServeProcess&) = delete;
  ServeProcess& operator=(const ServeProcess&) = delete;
  ~ServeProcess() { Stop(); }

  // Runs `tnv serve ARGS...`; false when it does not start or names no port.
  bool Start(const std::string& tnv, const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> words = {tnv, "serve"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    int rc = posix_spawn(&pid_, tnv.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) return false;
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    size_t at = line.find("127.0.0.1:");
    if (at == std::string::npos) return false;
    port_ = atoi(line.c_str() + at + 10);
    return port_ > 0;
  }

  // A line of /proc/PID/status in kB ("VmRSS", "VmHWM"); -1 when there is none.
  long StatusKb(const char* name) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line, key = std::string(name) + ":";
    while (std::getline(status, line)) {
      if (line.compare(0, key.size(), key) == 0) return atol(line.c_str() + key.size());
    }
    return -1;
  }

  // Sends signal and waits for the process to end.
  void Kill(int signal) {
    if (pid_ <= 0) return;
    kill(pid_, signal);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }
  void Stop() { Kill(SIGTERM); }

  int port() const { return port_; }

 private:
  pid_t pid_ = 0;
  int port_ = 0;
};

#endif  // TNV_TESTS_HELPERS_SERVE_PROCESS_H_
