#include "server/stop_request.h"

#include <windows.h>

#include <cstdio>

namespace serve {

namespace {

// How long a console that closes (or a session that ends) waits for the server to stop before
// the handler lets the system end the process: the system's own limit is 5 s.
constexpr DWORD kCloseWaitMs = 4000;

// The stop event of the server on port, in the session's namespace: `tnv serve --stop` of the
// same user sets it.
void EventName(int port, char* out, size_t room) {
  snprintf(out, room, "Local\\Tarnavo3.serve.%d", port);
}

// The events of the one server of the process, for the console handler.
HANDLE g_stop = nullptr;
HANDLE g_stopped = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD type) {
  if (g_stop == nullptr) return FALSE;
  SetEvent(g_stop);
  // After a close, logoff or shutdown event the system ends the process once the handler
  // returns: the handler waits for the server to have stopped.
  if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) {
    WaitForSingleObject(g_stopped, kCloseWaitMs);
  }
  return TRUE;
}

class ConsoleStop final : public StopRequest {
 public:
  ConsoleStop(HANDLE stop, HANDLE stopped) {
    g_stop = stop;
    g_stopped = stopped;
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  }
  // The handler stays: a console event during the process's end finds the server stopped.
  ~ConsoleStop() override = default;

  void Wait() override { WaitForSingleObject(g_stop, INFINITE); }
  // The process ends here, without waiting for the gateway's transfers: a WinHTTP call that a
  // stalled service holds cannot be ended from another thread (and under Wine not even by its
  // timeouts). The quote cache loses nothing: each of its writes is a transaction of its own.
  void Stopped() override {
    fflush(stdout);
    fflush(stderr);
    SetEvent(g_stopped);
    ExitProcess(0);
  }
};

}  // namespace

std::unique_ptr<StopRequest> StopRequest::Take(int port) {
  if (g_stop != nullptr) return nullptr;
  char name[64];
  EventName(port, name, sizeof(name));
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, name);
  if (stop == nullptr) return nullptr;
  // A request left from before this server started is no request to it.
  ResetEvent(stop);
  HANDLE stopped = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (stopped == nullptr) {
    CloseHandle(stop);
    return nullptr;
  }
  return std::make_unique<ConsoleStop>(stop, stopped);
}

bool AskToStop(int port) {
  char name[64];
  EventName(port, name, sizeof(name));
  HANDLE stop = OpenEventA(EVENT_MODIFY_STATE, FALSE, name);
  if (stop == nullptr) return false;
  BOOL set = SetEvent(stop);
  CloseHandle(stop);
  return set != FALSE;
}

const char kHowToStop[] =
    "Ctrl+C, Ctrl+Break, closing its console, logging off,\nor tnv serve --stop [--port N]";

}  // namespace serve
