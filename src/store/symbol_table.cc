#include "store/symbol_table.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/env.h"
#include "platform/replace_file.h"

namespace tnv {

namespace {

constexpr uint32_t kSymbolWidth = sizeof(QuoteRecord::Symbol);
constexpr uint32_t kMaxSymbolLength = kSymbolWidth - 1;
// Each save writes a part file of its own beside the cache file: the process id and the
// number of the save in its name, so that two processes saving at once never write into one
// file. The pattern also matches the single part name of earlier versions.
constexpr const char* kCachePartFormat = "TNVCache.tmp.%u.%u.part";
constexpr const char* kCachePartPattern = "TNVCache.tmp.*part";
constexpr size_t kCachePartNameRoom = 48;
std::atomic<uint32_t> g_cache_saves{0};  // saves of this process, for the part file names

bool IsDelimiter(char c) {
  switch (c) {
    case '\0':
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '+':
    case ',':
    case ';':
      return true;
    default:
      return false;
  }
}

uint32_t HashSymbol(const char* key, uint32_t length) {
  uint32_t h = 2166136261u;
  for (uint32_t i = 0; i < length; ++i) {
    h = (h ^ static_cast<unsigned char>(key[i])) * 16777619u;
  }
  return h;
}

uint32_t BoundedLength(const char* text, uint32_t limit) {
  const void* nul = memchr(text, '\0', limit);
  return nul == nullptr ? limit : static_cast<uint32_t>(static_cast<const char*>(nul) - text);
}

}  // namespace

CSymbolTable::CSymbolTable(Env* env)
    : env_(env),
      block_(static_cast<QuoteRecord*>(calloc(kCapacity, sizeof(QuoteRecord)))),
      index_(static_cast<int16_t*>(malloc(kIndexSize * sizeof(int16_t)))) {
  if (index_ == nullptr) {
    free(block_);
    block_ = nullptr;
  }
  if (block_ != nullptr) RebuildIndex();
}

CSymbolTable::~CSymbolTable() {
  free(index_);
  free(block_);
}

uint32_t CSymbolTable::SymbolLength(int32_t slot) const {
  return BoundedLength(block_[slot].Symbol, kSymbolWidth);
}

void CSymbolTable::ParseSymbolList(const char* list) {
  char token[kMaxSymbolLength + 1];
  uint32_t length = 0;
  for (const char* p = list;; ++p) {
    if (!IsDelimiter(*p)) {
      if (length < kMaxSymbolLength) token[length++] = *p;
      continue;
    }
    if (length > 0) {
      token[length] = '\0';
      int32_t existing = IndexLookup(token, length);
      bool present = existing >= 0 && existing < first_free_;
      if (!present) {
        if (first_free_ >= kCapacity) return;  // the table is full: the rest is ignored
        char* symbol = block_[first_free_].Symbol;
        memset(symbol, 0, kSymbolWidth);
        memcpy(symbol, token, length);
        IndexInsert(first_free_);
        AdvanceFirstFree(first_free_ + 1);
      }
      length = 0;
    }
    if (*p == '\0') return;
  }
}

int32_t CSymbolTable::FindSymbol(const char* key) const {
  uint32_t length = BoundedLength(key, kSymbolWidth);
  if (length == 0 || length > kMaxSymbolLength) return -1;
  return IndexLookup(key, length);
}

const char* CSymbolTable::CountSymbols() {
  int32_t count = 0;
  while (count < kCapacity && block_[count].Symbol[0] != '\0') ++count;
  snprintf(count_text_, sizeof(count_text_), "%d", static_cast<int>(count));
  return count_text_;
}

void CSymbolTable::ClearTable() {
  memset(block_, 0, kBlockSize);
  RebuildIndex();
}

void CSymbolTable::RemoveStaleParts() {
  if (parts_swept_) return;
  parts_swept_ = true;
  // Once per load: what saves killed before their rename left behind is of no use to anyone.
  // A part file that another process is writing at this moment may go too; that save then
  // fails its rename and the cache file keeps the whole image it had.
  env_->ForEachMatch(
      kCachePartPattern,
      [](const char* name, void* arg) { static_cast<Env*>(arg)->RemoveFile(name); }, env_);
}

void CSymbolTable::SaveCache() {
  if (!CacheEnabled) return;
  RemoveStaleParts();
  // Written beside the cache file and renamed over it, so that a save cut short never leaves
  // a torn cache file behind.
  char part_name[kCachePartNameRoom];
  snprintf(part_name, sizeof(part_name), kCachePartFormat, env_->ProcessId(),
           ++g_cache_saves);
  ReplaceFile(env_, kCacheFileName, part_name, block_, kBlockSize);
}

void CSymbolTable::LoadCache() {
  if (!CacheEnabled) return;
  RemoveStaleParts();
  std::unique_ptr<File> file = env_->OpenFile(kCacheFileName, kOpenExisting);
  if (file == nullptr) return;
  file->Read(block_, kBlockSize);
  RebuildIndex();
}

const char* CSymbolTable::FieldText(const char* symbol, FieldRef field) const {
  int32_t slot = FindSymbol(symbol);
  if (slot < 0) return "";
  return FieldTextOfSlot(slot, field);
}

const char* CSymbolTable::FieldTextOfSlot(int32_t slot, FieldRef field) const {
  const char* text = reinterpret_cast<const char*>(&block_[slot]) + field.offset;
  // A field filled to its last byte by a cache file has no terminator of its own.
  if (memchr(text, '\0', field.width) == nullptr) return "";
  return text;
}

void CSymbolTable::RebuildIndex() {
  memset(index_, 0xff, kIndexSize * sizeof(int16_t));
  first_free_ = kCapacity;
  for (int32_t slot = 0; slot < kCapacity; ++slot) {
    if (block_[slot].Symbol[0] == '\0') {
      if (first_free_ == kCapacity) first_free_ = slot;
    } else {
      IndexInsert(slot);
    }
  }
}

int32_t CSymbolTable::IndexLookup(const char* key, uint32_t length) const {
  for (uint32_t i = HashSymbol(key, length) & (kIndexSize - 1);; i = (i + 1) & (kIndexSize - 1)) {
    int16_t slot = index_[i];
    if (slot < 0) return -1;
    const char* symbol = block_[slot].Symbol;
    if (memcmp(symbol, key, length) == 0 && symbol[length] == '\0') return slot;
  }
}

void CSymbolTable::IndexInsert(int32_t slot) {
  const char* symbol = block_[slot].Symbol;
  uint32_t length = BoundedLength(symbol, kSymbolWidth);
  if (length == 0 || length > kMaxSymbolLength) return;  // matches no key
  for (uint32_t i = HashSymbol(symbol, length) & (kIndexSize - 1);;
       i = (i + 1) & (kIndexSize - 1)) {
    int16_t held = index_[i];
    if (held < 0) {
      index_[i] = static_cast<int16_t>(slot);
      return;
    }
    if (memcmp(block_[held].Symbol, symbol, length + 1) == 0) {
      if (slot < held) index_[i] = static_cast<int16_t>(slot);
      return;
    }
  }
}

void CSymbolTable::AdvanceFirstFree(int32_t from) {
  int32_t slot = from;
  while (slot < kCapacity && block_[slot].Symbol[0] != '\0') ++slot;
  first_free_ = slot;
}

}  // namespace tnv
