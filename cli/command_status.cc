// tnv status [--port N]: whether tnv serve answers on 127.0.0.1:N, from where it quotes, and
// (on Windows) whether it starts at logon.
#include <httplib.h>

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/autostart.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "server/server.h"

namespace tnvcli {

namespace {

constexpr int kStatusTimeoutSeconds = 5;

// "file (52 symbols), yahoo (3 requests, last error: ...)" from the server's /status.
std::string Sources(const nlohmann::json& status) {
  std::string out;
  if (!status.contains("sources") || !status["sources"].is_array()) return out;
  for (const nlohmann::json& s : status["sources"]) {
    std::string name = s.value("name", std::string("?"));
    std::string detail;
    if (s.contains("symbols")) detail = std::to_string(s["symbols"].get<long long>()) + " symbols";
    if (s.contains("requests")) detail = std::to_string(s["requests"].get<long long>()) + " requests";
    if (s.contains("last_error") && s["last_error"].is_string()) {
      detail += ", last error: " + s["last_error"].get<std::string>();
    }
    out += (out.empty() ? "" : ", ") + name + (detail.empty() ? "" : " (" + detail + ")");
  }
  return out;
}

int Status(int port) {
  std::string autostart = AutostartState();
  if (!autostart.empty()) printf("starts at logon: %s\n", autostart.c_str());
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(kStatusTimeoutSeconds, 0);
  client.set_read_timeout(kStatusTimeoutSeconds, 0);
  httplib::Result reply = client.Get("/status");
  if (!reply || reply->status != 200) {
    printf("tnv serve: not running on http://127.0.0.1:%d\n", port);
    return kExitUnreachable;
  }
  nlohmann::json status = nlohmann::json::parse(reply->body, nullptr, false);
  printf("tnv serve: running on http://127.0.0.1:%d", port);
  std::string sources = status.is_discarded() ? "" : Sources(status);
  printf("%s\n", sources.empty() ? "" : ("; quotes from " + sources).c_str());
  return kExitOk;
}

}  // namespace

Command AddStatusCommand(CLI::App* tnv) {
  auto port = std::make_shared<int>(serve::kDefaultPort);
  CLI::App* command = tnv->add_subcommand("status", "whether tnv serve runs, and from where it quotes");
  command->footer("Exit status: 0 it runs, 3 nothing answers on the port.");
  command->add_option("--port", *port, "the server's port")
      ->capture_default_str()
      ->check(CLI::Range(1, 65535).description(""));
  return {command, [port]() { return Status(*port); }};
}

}  // namespace tnvcli
