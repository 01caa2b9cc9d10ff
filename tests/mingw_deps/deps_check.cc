// Uses every library of the MinGW dependency prefix once, under Wine: an in-memory SQLite
// database, an expat parse, a cpp-httplib server and client over loopback, a JSON round trip and
// a command-line parse. Prints "ok" and exits 0 when all of them work.
#include <expat.h>
#include <httplib.h>
#include <sqlite3.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

namespace {

bool Fail(const char* what) {
  std::fprintf(stderr, "failed: %s\n", what);
  return false;
}

bool CheckSqlite() {
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) return Fail("sqlite3_open");
  int answer = 0;
  const int rc = sqlite3_exec(
      db, "CREATE TABLE t(v INTEGER); INSERT INTO t VALUES(40),(2); SELECT sum(v) FROM t;",
      [](void* out, int, char** values, char**) {
        *static_cast<int*>(out) = std::atoi(values[0]);
        return 0;
      },
      &answer, nullptr);
  sqlite3_close(db);
  return (rc == SQLITE_OK && answer == 42) || Fail("sqlite3_exec");
}

bool CheckExpat() {
  // The gateway reads exchange rates from attributes of this shape.
  const char kXml[] = "<Envelope><Cube time='2024-01-02'><Cube currency='USD' rate='1.0956'/>"
                      "</Cube></Envelope>";
  std::string rate;
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &rate);
  XML_SetStartElementHandler(parser, [](void* data, const XML_Char*, const XML_Char** attrs) {
    for (int i = 0; attrs[i] != nullptr; i += 2) {
      if (std::strcmp(attrs[i], "rate") == 0) *static_cast<std::string*>(data) = attrs[i + 1];
    }
  });
  const bool parsed =
      XML_Parse(parser, kXml, static_cast<int>(std::strlen(kXml)), 1) == XML_STATUS_OK;
  XML_ParserFree(parser);
  return (parsed && rate == "1.0956") || Fail("expat");
}

bool CheckHttplib() {
  httplib::Server server;
  server.Get("/q", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("quote", "text/plain");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) return Fail("httplib bind");
  std::thread listener([&server] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  httplib::Client client("127.0.0.1", port);
  const auto res = client.Get("/q");
  const bool ok = res && res->status == 200 && res->body == "quote";
  server.stop();
  listener.join();
  return ok || Fail("httplib round trip");
}

bool CheckJson() {
  const auto value = nlohmann::json::parse(R"({"symbol":"MSFT","last":1.5})");
  return (value.at("symbol") == "MSFT" && value.dump() == R"({"last":1.5,"symbol":"MSFT"})") ||
         Fail("nlohmann-json");
}

bool CheckCli(int argc, char** argv) {
  CLI::App app{"deps check"};
  int port = 0;
  app.add_option("--port", port);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError&) {
    return Fail("CLI11 parse");
  }
  return port == 16240 || Fail("CLI11 value");
}

}  // namespace

int main(int argc, char** argv) {
  const bool ok = CheckSqlite() & CheckExpat() & CheckHttplib() & CheckJson() & CheckCli(argc, argv);
  std::puts(ok ? "ok" : "FAILED");
  return ok ? 0 : 1;
}
