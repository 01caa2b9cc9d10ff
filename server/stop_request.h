// How tnv serve is asked to stop, as the platform asks a console program: SIGINT and SIGTERM
// on Linux; on Windows Ctrl+C, Ctrl+Break, closing the console, logging off or shutting down,
// and `tnv serve --stop` (a named event per port, for a server that has no console).
#ifndef TNV_SERVER_STOP_REQUEST_H_
#define TNV_SERVER_STOP_REQUEST_H_

#include <memory>

namespace serve {

class StopRequest {
 public:
  // Takes over the stop requests of the process for the server on port, before the server's
  // threads start. Null when they cannot be taken over (another server of this user holds
  // port's stop event).
  static std::unique_ptr<StopRequest> Take(int port);
  virtual ~StopRequest() = default;

  // Blocks until a stop is asked for.
  virtual void Wait() = 0;
  // The server has stopped cleanly; a stop request that waits for this (closing the console
  // on Windows) lets the process end. On Windows the process ends here, with status 0.
  virtual void Stopped() = 0;
};

// Asks the server of this user on port to stop; false when none listens for the request.
bool AskToStop(int port);

// How a server is stopped here, for the help text ("Stops on ...").
extern const char kHowToStop[];

}  // namespace serve

#endif  // TNV_SERVER_STOP_REQUEST_H_
