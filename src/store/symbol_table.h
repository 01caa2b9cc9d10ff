// The table of ticker symbols: 5000 quote records in one block, and its quote cache file.
//
// Used slots normally form a prefix from slot 0 and hold distinct symbols, but a loaded cache
// file may hold any bytes: free slots between used ones, duplicates, symbols that fill all 12
// bytes without a terminator. Every operation stays inside the block whatever it holds; a
// symbol field without a terminator matches no key.
//
// FindSymbol answers exactly as a scan of all slots from slot 0 that returns the first slot
// whose symbol equals the key, but through a hash index that is kept in step with every
// change of the symbols (ParseSymbolList, ClearTable, LoadCache).
#ifndef TNV_STORE_SYMBOL_TABLE_H_
#define TNV_STORE_SYMBOL_TABLE_H_

#include <cstdint>

#include "wire/quote_record.h"

namespace tnv {

class Env;

class CSymbolTable {
 public:
  static constexpr int32_t kCapacity = 5000;
  static constexpr int32_t kBlockSize = kCapacity * static_cast<int32_t>(sizeof(QuoteRecord));
  static_assert(kBlockSize == 2800000, "the quote cache file is 2,800,000 bytes on every target");
  static constexpr const char* kCacheFileName = "TNVCache.tmp";

  explicit CSymbolTable(Env* env);
  ~CSymbolTable();
  CSymbolTable(const CSymbolTable&) = delete;
  CSymbolTable& operator=(const CSymbolTable&) = delete;

  // False when the block could not be allocated; no other member may then be called.
  bool ok() const { return block_ != nullptr; }

  void SetCacheEnabled(bool enabled) { CacheEnabled = enabled; }
  bool IsCacheEnabled() const { return CacheEnabled; }
  int32_t Capacity() const { return kCapacity; }

  // Adds the symbols of a list (delimiters: TAB LF CR space + , ;) to the first free slots.
  void ParseSymbolList(const char* list);
  // The first slot whose symbol equals key exactly, or -1.
  int32_t FindSymbol(const char* key) const;
  // The number of used slots from slot 0, as decimal text in a buffer that the next call
  // overwrites.
  const char* CountSymbols();
  // Every slot free, every field empty.
  void ClearTable();
  // Write the block to the quote cache file / read it back, when the cache is enabled.
  void SaveCache();
  void LoadCache();
  // The text of a field of the symbol's record, or the empty text when the symbol is absent.
  const char* FieldText(const char* symbol, FieldRef field) const;
  // The same for the record in slot (a slot that FindSymbol gave).
  const char* FieldTextOfSlot(int32_t slot, FieldRef field) const;

  QuoteRecord& Record(int32_t slot) { return block_[slot]; }
  const QuoteRecord& Record(int32_t slot) const { return block_[slot]; }
  // The length of the symbol in a slot: 0 for a free slot, 12 for a field without terminator.
  uint32_t SymbolLength(int32_t slot) const;
  // The block itself, 2,800,000 bytes.
  const unsigned char* Bytes() const { return reinterpret_cast<const unsigned char*>(block_); }

 private:
  static constexpr uint32_t kIndexSize = 16384;  // power of two, under a third full

  void RebuildIndex();
  int32_t IndexLookup(const char* key, uint32_t length) const;
  // Records slot as the first holder of its symbol unless an earlier slot already is.
  void IndexInsert(int32_t slot);
  void AdvanceFirstFree(int32_t from);
  // Removes the part files of earlier saves, the first time the cache file is used.
  void RemoveStaleParts();

  Env* env_;
  bool CacheEnabled = false;
  QuoteRecord* block_;
  int16_t* index_;         // kIndexSize entries: a slot, or -1 for an empty entry
  int32_t first_free_ = 0; // the lowest free slot, kCapacity when none is free
  char count_text_[16] = {};
  bool parts_swept_ = false;   // RemoveStaleParts has run
};

}  // namespace tnv

#endif  // TNV_STORE_SYMBOL_TABLE_H_
