#include "env/file_text.h"

#include <memory>

namespace tnv {

std::string ReadAllOf(const std::string& path, Env* env) {
  std::string text;
  std::unique_ptr<File> file = env->OpenFile(path.c_str(), kOpenExisting);
  if (file == nullptr) return "<missing>";
  char piece[4096];
  int32_t n;
  while ((n = file->Read(piece, sizeof(piece))) > 0) text.append(piece, static_cast<size_t>(n));
  return text;
}

bool WriteAllOf(const std::string& path, const std::string& text, Env* env) {
  std::unique_ptr<File> file = env->OpenFile(path.c_str(), kCreate | kTruncate);
  if (file == nullptr) return false;
  const uint32_t n = static_cast<uint32_t>(text.size());
  return file->Write(text.data(), n) == static_cast<int32_t>(n);
}

}  // namespace tnv
