// A platform held in memory, for tests and fuzzers (LevelDB's memenv): files are byte strings
// under their paths, the temporary directory is a fixed name, settings values live in a map.
// No HTTP session opens and no thread starts (work meant for a thread runs on the caller's).
// One thread at a time.
#ifndef TNV_TESTS_ENV_MEM_ENV_H_
#define TNV_TESTS_ENV_MEM_ENV_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "env/value_map.h"
#include "platform/env.h"

namespace tnv {

class MemEnv final : public Env {
 public:
  // The code that failed calls leave pending.
  static constexpr uint32_t kMemError = 2;

  // The temporary directory: "mem" followed by the path separator's folder "temp".
  MemEnv();

  uint32_t TempDirectory(char* out, uint32_t room) override;
  std::unique_ptr<File> OpenFile(const char* path, unsigned mode) override;
  bool RemoveFile(const char* path) override;
  bool RenameReplacing(const char* from, const char* to) override;
  bool SyncDirectoryOf(const char* path) override;
  bool ForEachMatch(const char* pattern, void (*fn)(const char* name, void* arg),
                    void* arg) override;
  uint32_t LastError() override { return error_; }
  void SetLastError(uint32_t code) override { error_ = code; }
  bool ErrorText(uint32_t code, char* out, uint32_t room) override;
  bool SetValue(const char* name, ValueType type, const void* data, uint32_t size) override;
  bool QueryValue(const char* name, void* out, uint32_t* size) override;
  bool ValueExists(const char* name) override;
  uint32_t SettingsProblem(char* out, uint32_t room) override;
  std::unique_ptr<HttpSession> OpenSession(const char* user_agent) override;
  std::unique_ptr<Thread> StartThread(void (*fn)(void* arg), void* arg) override;
  // One process, always the same number.
  uint32_t ProcessId() override { return kProcessId; }
  static constexpr uint32_t kProcessId = 4242;

  // The temporary directory, changeable (the empty text: none set).
  std::string temp_directory;
  // path -> content. Every path is a name of its own: no folders are kept.
  std::map<std::string, std::shared_ptr<std::string>> files;
  ValueMap values;

  // The content of path, or "<missing>".
  std::string Contents(const std::string& path) const;

 private:
  // The storage of a removed or replaced file, emptied, for the next file made: a program that
  // replaces a file of megabytes again and again then writes into memory already there.
  void KeepSpare(std::shared_ptr<std::string> content);
  std::shared_ptr<std::string> TakeSpare();

  uint32_t error_ = 0;
  std::shared_ptr<std::string> spare_;
};

}  // namespace tnv

#endif  // TNV_TESTS_ENV_MEM_ENV_H_
