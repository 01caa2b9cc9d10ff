// A platform whose HTTP exchange is scripted: every session gives the same answer, from a
// Script, and the settings values come from the script too. Files, the temporary directory and
// the pending error come from the platform it wraps (the real one, or a MemEnv). One thread
// at a time: work meant for a thread runs on the caller's.
#ifndef TNV_TESTS_ENV_SCRIPTED_HTTP_H_
#define TNV_TESTS_ENV_SCRIPTED_HTTP_H_

#include <cstdint>
#include <memory>
#include <string>

#include "env/value_map.h"
#include "platform/env.h"

namespace tnv {

// What the scripted exchange answers: no session, no response, or a response whose body is
// handed out in pieces of at most `piece` bytes, ending with a failed read when `fail_at_end`.
struct Script {
  bool session = true;
  bool response = true;
  std::string headers = "HTTP/1.1 200 OK\r\n\r\n";
  std::string body;
  uint32_t piece = 1u << 30;
  bool fail_at_end = false;
  uint32_t status = 200;
  ValueMap values;  // the stored settings: name -> bytes

  // What happened, counted and kept.
  uint32_t reads = 0;
  uint32_t sessions = 0;
  std::string last_url;
  std::string last_agent;
};

class ScriptedEnv : public EnvWrapper {
 public:
  // The script stays the caller's; so does files, the platform wrapped.
  explicit ScriptedEnv(Script* script, Env* files = Env::Default());

  // No pending error of its own: LastError answers 0 and SetLastError is ignored, so that
  // logs do not depend on the machine's state.
  uint32_t LastError() override { return 0; }
  void SetLastError(uint32_t) override {}
  bool SetValue(const char* name, ValueType type, const void* data, uint32_t size) override;
  bool QueryValue(const char* name, void* out, uint32_t* size) override;
  bool ValueExists(const char* name) override;
  uint32_t SettingsProblem(char* out, uint32_t room) override;
  std::unique_ptr<HttpSession> OpenSession(const char* user_agent) override;
  std::unique_ptr<Thread> StartThread(void (*fn)(void* arg), void* arg) override;

  // With false (the default), SetValue fails as a store that cannot be written does.
  bool store_writes = false;

 private:
  Script* const script_;
};

}  // namespace tnv

#endif  // TNV_TESTS_ENV_SCRIPTED_HTTP_H_
