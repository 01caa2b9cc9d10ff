#include "env/scripted_http.h"

#include <algorithm>
#include <cstring>

namespace tnv {

namespace {

class ScriptedRequest final : public HttpRequest {
 public:
  explicit ScriptedRequest(Script* script) : script_(script) {}

  bool QueryRawHeaders(char* out, uint32_t room, uint32_t* length) override {
    const std::string& h = script_->headers;
    if (room == 0) {
      *length = static_cast<uint32_t>(h.size() + 1);
      return false;
    }
    const size_t copy = std::min<size_t>(h.size(), room - 1);
    memcpy(out, h.data(), copy);
    out[copy] = '\0';
    *length = static_cast<uint32_t>(h.size() < room ? h.size() : h.size() + 1);
    return h.size() < room;
  }

  bool Read(char* dst, uint32_t room, uint32_t* got) override {
    ++script_->reads;
    const size_t left = script_->body.size() > position_ ? script_->body.size() - position_ : 0;
    const size_t take = std::min<size_t>({left, room, script_->piece});
    if (take > 0) memcpy(dst, script_->body.data() + position_, take);
    position_ += take;
    *got = static_cast<uint32_t>(take);
    return !(take == 0 && room > 0 && script_->fail_at_end);
  }

  uint32_t StatusCode() override { return script_->status; }

 private:
  Script* const script_;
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
  Script* const script_;
};

}  // namespace

ScriptedEnv::ScriptedEnv(Script* script, Env* files) : EnvWrapper(files), script_(script) {}

bool ScriptedEnv::SetValue(const char* name, ValueType type, const void* data, uint32_t size) {
  if (!store_writes) return false;
  StoreValue(script_->values, name, type, data, size);
  return true;
}

bool ScriptedEnv::QueryValue(const char* name, void* out, uint32_t* size) {
  return LoadValue(script_->values, name, out, size);
}

bool ScriptedEnv::ValueExists(const char* name) { return script_->values.count(name) > 0; }

uint32_t ScriptedEnv::SettingsProblem(char* out, uint32_t room) {
  if (room > 0) out[0] = '\0';
  return 0;
}

std::unique_ptr<HttpSession> ScriptedEnv::OpenSession(const char* user_agent) {
  script_->last_agent = user_agent;
  ++script_->sessions;
  if (!script_->session) return nullptr;
  return std::make_unique<ScriptedSession>(script_);
}

std::unique_ptr<Thread> ScriptedEnv::StartThread(void (*)(void*), void*) { return nullptr; }

}  // namespace tnv
