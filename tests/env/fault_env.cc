#include "env/fault_env.h"

namespace tnv {

namespace {

// A file whose writes and syncs the FaultEnv can fail.
class FaultFile final : public File {
 public:
  FaultFile(FaultEnv* env, std::unique_ptr<File> file, std::string path)
      : env_(env), file_(std::move(file)), path_(std::move(path)) {}

  int32_t Read(void* dst, uint32_t n) override { return file_->Read(dst, n); }

  int32_t Write(const void* src, uint32_t n) override {
    if (env_->Fails(FaultOp::kWrite, path_)) return -1;
    return file_->Write(src, n);
  }

  bool Sync() override {
    if (env_->Fails(FaultOp::kSync, path_)) return false;
    return file_->Sync();
  }

 private:
  FaultEnv* const env_;
  std::unique_ptr<File> file_;
  const std::string path_;
};

}  // namespace

const char* FaultOpName(FaultOp op) {
  switch (op) {
    case FaultOp::kOpenFile:
      return "open";
    case FaultOp::kWrite:
      return "write";
    case FaultOp::kSync:
      return "sync";
    case FaultOp::kRename:
      return "rename";
    case FaultOp::kSyncDirectory:
      return "syncdir";
  }
  return "?";
}

void FaultEnv::FailNth(FaultOp op, const std::string& path_part, uint32_t nth,
                       bool every_later) {
  armed_ = true;
  op_ = op;
  part_ = path_part;
  nth_ = nth;
  every_later_ = every_later;
  seen_ = 0;
  failures_ = 0;
}

void FaultEnv::Heal() { armed_ = false; }

bool FaultEnv::Fails(FaultOp op, const std::string& path, const std::string& other) {
  trace.push_back(std::string(FaultOpName(op)) + " " + path + (other.empty() ? "" : " " + other));
  if (!armed_ || op != op_) return false;
  const bool matches = path.find(part_) != std::string::npos ||
                       (!other.empty() && other.find(part_) != std::string::npos);
  if (!matches) return false;
  ++seen_;
  if (seen_ < nth_ || (seen_ > nth_ && !every_later_)) return false;
  ++failures_;
  SetLastError(kFaultError);
  return true;
}

std::unique_ptr<File> FaultEnv::OpenFile(const char* path, unsigned mode) {
  if (Fails(FaultOp::kOpenFile, path)) return nullptr;
  std::unique_ptr<File> file = target()->OpenFile(path, mode);
  if (file == nullptr) return nullptr;
  return std::make_unique<FaultFile>(this, std::move(file), path);
}

bool FaultEnv::RenameReplacing(const char* from, const char* to) {
  if (Fails(FaultOp::kRename, from, to)) return false;
  return target()->RenameReplacing(from, to);
}

bool FaultEnv::SyncDirectoryOf(const char* path) {
  if (Fails(FaultOp::kSyncDirectory, path)) return false;
  return target()->SyncDirectoryOf(path);
}

}  // namespace tnv
