#include "env/mem_env.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace tnv {

namespace {

// An open file: its content is shared with the map, so a removed or replaced name leaves the
// open file as it was (as POSIX does). Text mode reads as the C runtime's.
class MemFile final : public File {
 public:
  MemFile(std::shared_ptr<std::string> content, bool append, bool text)
      : content_(std::move(content)), append_(append), text_(text) {}

  int32_t Read(void* dst, uint32_t n) override {
    char* out = static_cast<char*>(dst);
    uint32_t done = 0;
    const std::string& c = *content_;
    if (!text_) {
      const size_t left = position_ < c.size() ? c.size() - position_ : 0;
      done = static_cast<uint32_t>(left < n ? left : n);
      if (done > 0) memcpy(out, c.data() + position_, done);
      position_ += done;
      return static_cast<int32_t>(done);
    }
    while (done < n && position_ < c.size() && !ended_) {
      char ch = c[position_++];
      if (text_) {
        if (ch == 0x1A) {
          ended_ = true;
          break;
        }
        if (ch == '\r' && position_ < c.size() && c[position_] == '\n') {
          ch = '\n';
          ++position_;
        }
      }
      out[done++] = ch;
    }
    return static_cast<int32_t>(done);
  }

  int32_t Write(const void* src, uint32_t n) override {
    std::string& c = *content_;
    if (append_) position_ = c.size();
    if (position_ == c.size()) {
      c.append(static_cast<const char*>(src), n);
    } else {
      if (c.size() < position_ + n) c.resize(position_ + n);
      memcpy(&c[position_], src, n);
    }
    position_ += n;
    return static_cast<int32_t>(n);
  }

  bool Sync() override { return true; }

 private:
  std::shared_ptr<std::string> content_;
  const bool append_;
  const bool text_;
  size_t position_ = 0;
  bool ended_ = false;
};

char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// '*' matches any run of characters; everything else one character, without regard to case.
bool Matches(const char* pattern, const char* name) {
  if (*pattern == '\0') return *name == '\0';
  if (*pattern == '*') {
    for (const char* rest = name;; ++rest) {
      if (Matches(pattern + 1, rest)) return true;
      if (*rest == '\0') return false;
    }
  }
  return *name != '\0' && Folded(*pattern) == Folded(*name) && Matches(pattern + 1, name + 1);
}

}  // namespace

MemEnv::MemEnv() : temp_directory(std::string("mem") + kPathSeparator + "temp") {}

uint32_t MemEnv::TempDirectory(char* out, uint32_t room) {
  if (room > 0) out[0] = '\0';
  const size_t len = temp_directory.size();
  if (len >= room) return static_cast<uint32_t>(len);
  memcpy(out, temp_directory.c_str(), len + 1);
  return static_cast<uint32_t>(len);
}

std::unique_ptr<File> MemEnv::OpenFile(const char* path, unsigned mode) {
  auto it = files.find(path);
  if (it == files.end()) {
    if (!(mode & kCreate)) {
      error_ = kMemError;
      return nullptr;
    }
    it = files.emplace(path, TakeSpare()).first;
  } else if ((mode & kCreate) && (mode & kExclusive)) {
    error_ = kMemError;
    return nullptr;
  }
  if (mode & kTruncate) it->second->clear();
  return std::make_unique<MemFile>(it->second, (mode & kAppend) != 0, (mode & kText) != 0);
}

bool MemEnv::RemoveFile(const char* path) {
  auto it = files.find(path);
  if (it != files.end()) {
    KeepSpare(std::move(it->second));
    files.erase(it);
    return true;
  }
  error_ = kMemError;
  return false;
}

bool MemEnv::RenameReplacing(const char* from, const char* to) {
  auto it = files.find(from);
  if (it == files.end()) {
    error_ = kMemError;
    return false;
  }
  std::shared_ptr<std::string> content = it->second;
  files.erase(it);
  std::shared_ptr<std::string>& target = files[to];
  KeepSpare(std::move(target));
  target = content;
  return true;
}

void MemEnv::KeepSpare(std::shared_ptr<std::string> content) {
  // An open file still reads the old content.
  if (content == nullptr || content.use_count() != 1) return;
  if (spare_ != nullptr && spare_->capacity() >= content->capacity()) return;
  content->clear();
  spare_ = std::move(content);
}

std::shared_ptr<std::string> MemEnv::TakeSpare() {
  if (spare_ == nullptr) return std::make_shared<std::string>();
  return std::move(spare_);
}

bool MemEnv::SyncDirectoryOf(const char*) { return true; }

bool MemEnv::ForEachMatch(const char* pattern, void (*fn)(const char* name, void* arg),
                          void* arg) {
  const char* last = strrchr(pattern, kPathSeparator);
  const std::string folder = last != nullptr ? std::string(pattern, last + 1) : std::string();
  const char* name_pattern = last != nullptr ? last + 1 : pattern;
  // The names first: fn may remove the files it is shown.
  std::vector<std::string> names;
  for (const auto& entry : files) {
    const std::string& path = entry.first;
    if (path.compare(0, folder.size(), folder) != 0) continue;
    const char* name = path.c_str() + folder.size();
    if (strchr(name, kPathSeparator) != nullptr) continue;
    if (name_pattern[0] != '\0' && Matches(name_pattern, name)) names.push_back(name);
  }
  for (const std::string& name : names) fn(name.c_str(), arg);
  return true;
}

bool MemEnv::ErrorText(uint32_t code, char* out, uint32_t room) {
  if (room == 0) return false;
  snprintf(out, room, "in-memory error %u", static_cast<unsigned>(code));
  return true;
}

bool MemEnv::SetValue(const char* name, ValueType type, const void* data, uint32_t size) {
  StoreValue(values, name, type, data, size);
  return true;
}

bool MemEnv::QueryValue(const char* name, void* out, uint32_t* size) {
  return LoadValue(values, name, out, size);
}

bool MemEnv::ValueExists(const char* name) { return values.count(name) > 0; }

uint32_t MemEnv::SettingsProblem(char* out, uint32_t room) {
  if (room > 0) out[0] = '\0';
  return 0;
}

std::unique_ptr<HttpSession> MemEnv::OpenSession(const char*) {
  error_ = kMemError;
  return nullptr;
}

std::unique_ptr<Thread> MemEnv::StartThread(void (*)(void*), void*) { return nullptr; }

std::string MemEnv::Contents(const std::string& path) const {
  auto it = files.find(path);
  return it == files.end() ? "<missing>" : *it->second;
}

}  // namespace tnv
