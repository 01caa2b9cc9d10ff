// The quote cache file as any program or a damaged disk may leave it: the first two bytes of
// the input put the rest at that record of an otherwise empty file. After the load, every
// symbol is found where a scan from slot 0 finds it first, every field read gives a text
// within its field, symbols added afterwards are found, and a save writes the block back byte
// for byte.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_env.h"
#include "wire/quote_record.h"
#include "store/symbol_table.h"

namespace {

tnv::fuzz::FuzzEnv* g_env;
tnv::CSymbolTable* g_table;

constexpr size_t kRecordSize = sizeof(tnv::QuoteRecord);

// Makes the file `zeros` zero bytes, then bytes (in the memory the file held before).
void WriteImage(const char* name, size_t zeros, const std::string& bytes) {
  std::shared_ptr<std::string>& content = g_env->files.files[name];
  if (content == nullptr) content = std::make_shared<std::string>();
  content->assign(zeros, '\0');
  content->append(bytes);
}

// True when the file holds exactly the size bytes at expected.
bool FileHolds(const char* name, const unsigned char* expected, size_t size) {
  auto it = g_env->files.files.find(name);
  FUZZ_CHECK(it != g_env->files.files.end());
  const std::string& content = *it->second;
  return content.size() == size && memcmp(content.data(), expected, size) == 0;
}

// The first slot from 0 whose symbol field holds exactly key and its terminator.
int32_t ScanFor(const tnv::CSymbolTable& table, const char* key, int32_t from, int32_t to) {
  const size_t length = strlen(key);
  for (int32_t slot = from; slot < to; ++slot) {
    const char* symbol = table.Record(slot).Symbol;
    if (memcmp(symbol, key, length) == 0 && symbol[length] == '\0') return slot;
  }
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_env = new tnv::fuzz::FuzzEnv;
  g_table = new tnv::CSymbolTable(g_env);
  g_table->SetCacheEnabled(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tnv::fuzz::Input input(data, size);
  const uint32_t first = (static_cast<uint32_t>(input.Byte()) << 8 | input.Byte()) %
                         tnv::CSymbolTable::kCapacity;
  const std::string added = input.Line();
  std::string records = input.Rest();
  const size_t zeros = first * kRecordSize;
  const size_t room = static_cast<size_t>(tnv::CSymbolTable::kBlockSize) + 100 - zeros;
  if (records.size() > room) records.resize(room);
  WriteImage(tnv::CSymbolTable::kCacheFileName, zeros, records);
  const size_t image_size = zeros + records.size();

  tnv::CSymbolTable& table = *g_table;
  table.ClearTable();
  table.LoadCache();

  // Only the slots the file reaches can hold a symbol.
  const int32_t reached = static_cast<int32_t>(
      std::min<size_t>((image_size + kRecordSize - 1) / kRecordSize, table.Capacity()));
  for (int32_t slot = reached; slot < table.Capacity() && slot < reached + 2; ++slot) {
    FUZZ_CHECK(table.SymbolLength(slot) == 0);
  }
  for (int32_t slot = static_cast<int32_t>(first); slot < reached; ++slot) {
    const uint32_t length = table.SymbolLength(slot);
    char key[sizeof(tnv::QuoteRecord::Symbol) + 1] = {};
    memcpy(key, table.Record(slot).Symbol, length);
    const int32_t found = table.FindSymbol(key);
    if (length == 0 || length >= sizeof(tnv::QuoteRecord::Symbol)) {
      FUZZ_CHECK(found == -1 || length == 0);
      continue;
    }
    FUZZ_CHECK(found == ScanFor(table, key, static_cast<int32_t>(first), reached));
    for (int32_t number = 2; number <= 42; ++number) {
      tnv::FieldRef field;
      FUZZ_CHECK(tnv::FieldForFunction(number, &field));
      const char* text = table.FieldText(key, field);
      FUZZ_CHECK(strnlen(text, field.width) < field.width);
    }
  }
  table.CountSymbols();

  // Symbols added now go into free slots and are found.
  table.ParseSymbolList(added.c_str());
  int32_t end = table.Capacity();
  while (end > 0 && table.SymbolLength(end - 1) == 0) --end;
  for (int32_t slot = 0; slot < end; ++slot) {
    const uint32_t length = table.SymbolLength(slot);
    if (length == 0 || length >= sizeof(tnv::QuoteRecord::Symbol)) continue;
    const char* key = table.Record(slot).Symbol;
    FUZZ_CHECK(table.FindSymbol(key) == ScanFor(table, key, 0, end));
  }

  // A save writes the block as it is.
  table.SaveCache();
  FUZZ_CHECK(FileHolds(tnv::CSymbolTable::kCacheFileName, table.Bytes(),
                       tnv::CSymbolTable::kBlockSize));
  return 0;
}
