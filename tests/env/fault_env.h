// A platform that fails chosen file operations on cue (SQLite's test_vfs), so that what a
// caller promises when the disk lets it down (the old file kept, nothing half written left
// behind) is tested in-process: "fail the nth open whose path holds X". Every other call
// goes to the wrapped platform. Each operation it sees is also written to a trace, so that
// a test can check the order of the steps. One thread at a time.
#ifndef TNV_TESTS_ENV_FAULT_ENV_H_
#define TNV_TESTS_ENV_FAULT_ENV_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"

namespace tnv {

// The operations that can be made to fail. kWrite and kSync are calls on a File, matched by
// the path it was opened with; kRename matches either of its paths.
enum class FaultOp { kOpenFile, kWrite, kSync, kRename, kSyncDirectory };

// The name of op in the trace and in test messages: "open", "write", "sync", "rename",
// "syncdir".
const char* FaultOpName(FaultOp op);

class FaultEnv : public EnvWrapper {
 public:
  // The pending error a failed call leaves.
  static constexpr uint32_t kFaultError = 28;

  explicit FaultEnv(Env* target) : EnvWrapper(target) {}

  // The nth call (from 1) of op whose path holds path_part fails, without reaching the wrapped
  // platform; with every_later, each matching call from then on fails too. Replaces an earlier
  // cue, and failures() counts from here.
  void FailNth(FaultOp op, const std::string& path_part, uint32_t nth = 1,
               bool every_later = false);
  // No call fails any more; the trace is kept.
  void Heal();
  // How many calls the current cue has failed.
  uint32_t failures() const { return failures_; }

  // "<op> <path>" of every operation seen, in order ("rename <from> <to>").
  std::vector<std::string> trace;

  std::unique_ptr<File> OpenFile(const char* path, unsigned mode) override;
  bool RenameReplacing(const char* from, const char* to) override;
  bool SyncDirectoryOf(const char* path) override;

  // Whether this call of op on path fails (counts it when it matches the cue), and the trace.
  bool Fails(FaultOp op, const std::string& path, const std::string& other = std::string());

 private:
  bool armed_ = false;
  FaultOp op_ = FaultOp::kOpenFile;
  std::string part_;
  uint32_t nth_ = 0;
  bool every_later_ = false;
  uint32_t seen_ = 0;
  uint32_t failures_ = 0;
};

}  // namespace tnv

#endif  // TNV_TESTS_ENV_FAULT_ENV_H_
