// What the end-to-end tests need around the library file, on both platforms: loading it as a
// spreadsheet would (dlopen natively, LoadLibrary and GetProcAddress of "_TNVMain@12", or of
// "TNVMain" for the 64-bit DLL, under Wine), calling TNVMain, the test servers' port, and a few
// file and environment helpers.
#ifndef TNV_TESTS_HELPERS_HARNESS_H_
#define TNV_TESTS_HELPERS_HARNESS_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// The library file named by TNV_LIBRARY, loaded and unloaded explicitly.
class Library {
 public:
  Library() = default;
  ~Library() { Unload(); }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Loads the library; a fresh load constructs its global objects anew.
  void Load();
  void Unload();
  bool loaded() const { return handle_ != nullptr; }

  // Calls TNVMain with a 252-byte buffer that is filled with 0xAA before the call, unless
  // buffer_in gives its initial content (up to 252 bytes).
  struct Result {
    int32_t value;
    std::string text;         // positions 0 up to the first NUL
    unsigned char raw[252];   // the whole buffer after the call
  };
  Result Call(int32_t number, const char* argument, const std::string& buffer_in = "");
  // The same with an argument given as bytes (parts separated by NUL bytes).
  Result CallBytes(int32_t number, const std::string& argument, const std::string& buffer_in = "");

 private:
  void* handle_ = nullptr;
  void* entry_ = nullptr;
};

// The port of the native test server (TNV_FIXTURE_PORT).
int FixturePort();
// "http://127.0.0.1:PORT" followed by path.
std::string FixtureUrl(const std::string& path);
// A plain GET to the test server, outside the library; the body, or "" on failure.
std::string HttpGet(const std::string& path);
// The number of requests for path that the test server has answered since its last reset.
int Hits(const std::string& path);
// The number of connections those requests came on.
int Connections(const std::string& path);

// Environment and files, through the platform's own interfaces.
std::string GetEnv(const char* name);
std::string TempDirectory();           // what the library takes as its temporary directory
std::string JoinPath(const std::string& dir, const std::string& name);
bool FileExists(const std::string& path);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
void RemoveFile(const std::string& path);
// The library's log file, Tarnavo.log in the temporary directory.
std::string LogPath();

// The names of the files (not folders) in a folder, in no particular order.
std::vector<std::string> FileNames(const std::string& dir);

// Runs a program (another test program) to its end, with this process's environment and
// current directory and the variables of `environment` set; its exit code, or -1 when it
// could not be started.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::pair<std::string, std::string>>& environment);

}  // namespace e2e

#endif  // TNV_TESTS_HELPERS_HARNESS_H_
