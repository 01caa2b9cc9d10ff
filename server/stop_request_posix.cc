#include "server/stop_request.h"

#include <pthread.h>
#include <signal.h>

namespace serve {

namespace {

// SIGINT and SIGTERM are blocked in every thread and taken by sigwait in one.
class SignalStop final : public StopRequest {
 public:
  SignalStop() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
  }
  void Wait() override {
    int signal_number = 0;
    sigwait(&signals_, &signal_number);
  }
  void Stopped() override {}

 private:
  sigset_t signals_;
};

}  // namespace

std::unique_ptr<StopRequest> StopRequest::Take(int) { return std::make_unique<SignalStop>(); }

// On Linux a server is stopped by its signals (kill -TERM), not by this request.
bool AskToStop(int) { return false; }

const char kHowToStop[] = "Ctrl-C (SIGINT) or SIGTERM";

}  // namespace serve
