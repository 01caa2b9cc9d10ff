// A platform for the tests of the web functions: the real files and temporary directory, and a
// scripted HTTP exchange instead of the network.
#ifndef TNV_TESTS_HELPERS_SCRIPTED_HTTP_H_
#define TNV_TESTS_HELPERS_SCRIPTED_HTTP_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "platform/env.h"
#include "web/fetch.h"

namespace tnv {

// What the scripted platform answers: no session, no response, or a response whose body is
// handed out in pieces of at most `piece` bytes, ending with a failed read when `fail_at_end`.
struct Script {
  bool session = true;
  bool response = true;
  std::string headers = "HTTP/1.1 200 OK\r\n\r\n";
  std::string body;
  uint32_t piece = 1u << 30;
  bool fail_at_end = false;
  uint32_t status = 200;
  uint32_t reads = 0;     // counted
  uint32_t sessions = 0;  // counted
  std::string last_url;
  std::map<std::string, std::string> values;  // stored settings: name -> bytes
};

class ScriptedRequest final : public HttpRequest {
 public:
  explicit ScriptedRequest(Script* script) : script_(script) {}
  bool QueryRawHeaders(char* out, uint32_t room, uint32_t* length) override {
    const std::string& h = script_->headers;
    size_t copy = std::min<size_t>(h.size(), room - 1);
    memcpy(out, h.data(), copy);
    out[copy] = '\0';
    *length = static_cast<uint32_t>(h.size() < room ? h.size() : h.size() + 1);
    return h.size() < room;
  }
  bool Read(char* dst, uint32_t room, uint32_t* got) override {
    ++script_->reads;
    size_t left = script_->body.size() - position_;
    size_t take = std::min<size_t>({left, room, script_->piece});
    memcpy(dst, script_->body.data() + position_, take);
    position_ += take;
    *got = static_cast<uint32_t>(take);
    return !(take == 0 && room > 0 && script_->fail_at_end);
  }
  uint32_t StatusCode() override { return script_->status; }

 private:
  Script* script_;
  size_t position_ = 0;
};

class ScriptedSession final : public HttpSession {
 public:
  explicit ScriptedSession(Script* script) : script_(script) {}
  void SetConnectTimeout(uint32_t) override {}
  void SetReceiveTimeout(uint32_t) override {}
  void SetTransferTimeout(uint32_t) override {}
  std::unique_ptr<HttpRequest> OpenUrl(const char* url) override {
    script_->last_url = url;
    if (!script_->response) return nullptr;
    return std::make_unique<ScriptedRequest>(script_);
  }

 private:
  Script* script_;
};

// The real platform for files, the script for HTTP and the stored settings; no pending error.
class ScriptedEnv final : public EnvWrapper {
 public:
  explicit ScriptedEnv(Script* script) : EnvWrapper(Env::Default()), script_(script) {}
  uint32_t LastError() override { return 0; }
  void SetLastError(uint32_t) override {}
  bool SetValue(const char*, ValueType, const void*, uint32_t) override { return false; }
  bool QueryValue(const char* name, void* out, uint32_t* size) override {
    auto it = script_->values.find(name);
    if (it == script_->values.end() || it->second.size() > *size) return false;
    memcpy(out, it->second.data(), it->second.size());
    *size = static_cast<uint32_t>(it->second.size());
    return true;
  }
  bool ValueExists(const char* name) override { return script_->values.count(name) > 0; }
  std::unique_ptr<HttpSession> OpenSession(const char* agent) override {
    EXPECT_STREQ(agent, kFetchUserAgent);
    ++script_->sessions;
    if (!script_->session) return nullptr;
    return std::make_unique<ScriptedSession>(script_);
  }
  // The script is not shared between threads: work meant for a thread runs on the caller's.
  std::unique_ptr<Thread> StartThread(void (*)(void*), void*) override { return nullptr; }

 private:
  Script* script_;
};

// The whole content of a file, or "<missing>" when it cannot be opened.
inline std::string ReadAllOf(const std::string& path) {
  std::string text;
  std::unique_ptr<File> file = Env::Default()->OpenFile(path.c_str(), kOpenExisting);
  if (file == nullptr) return "<missing>";
  char piece[4096];
  int32_t n;
  while ((n = file->Read(piece, sizeof(piece))) > 0) text.append(piece, static_cast<size_t>(n));
  return text;
}

}  // namespace tnv

#endif  // TNV_TESTS_HELPERS_SCRIPTED_HTTP_H_
