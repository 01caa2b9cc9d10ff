#include "store/symbol_table.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "env/fault_env.h"
#include "env/mem_env.h"
#include "platform/env.h"

namespace tnv {
namespace {

constexpr size_t kRecord = sizeof(QuoteRecord);

std::string ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteAll(const char* path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The names of the part files in the current folder.
std::vector<std::string> PartFiles() {
  std::vector<std::string> names;
  DIR* dir = opendir(".");
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0) names.push_back(name);
  }
  closedir(dir);
  return names;
}

std::string BlockOf(const CSymbolTable& table) {
  return std::string(reinterpret_cast<const char*>(table.Bytes()), CSymbolTable::kBlockSize);
}

// The lookup as a plain scan of every slot: the first slot whose symbol text equals the key.
// A symbol field without a terminator matches nothing.
int32_t ReferenceFind(const std::string& block, const std::string& key) {
  if (key.empty() || key.size() > 11) return -1;
  for (int32_t slot = 0; slot < CSymbolTable::kCapacity; ++slot) {
    const char* symbol = block.data() + slot * kRecord;
    if (memcmp(symbol, key.data(), key.size()) == 0 && symbol[key.size()] == '\0') return slot;
  }
  return -1;
}

// Symbol lists entered as a plain walk over the slots, token by token.
void ReferenceParse(std::string& block, const std::string& list) {
  std::string token;
  auto add = [&](const std::string& t) {
    for (int32_t slot = 0; slot < CSymbolTable::kCapacity; ++slot) {
      char* symbol = &block[slot * kRecord];
      if (symbol[0] == '\0') {
        memset(symbol, 0, 12);
        memcpy(symbol, t.data(), t.size());
        return true;
      }
      if (memcmp(symbol, t.data(), t.size()) == 0 && symbol[t.size()] == '\0') return true;
    }
    return false;
  };
  for (size_t i = 0; i <= list.size(); ++i) {
    char c = i < list.size() ? list[i] : '\0';
    if (c == '\0' || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '+' || c == ',' ||
        c == ';') {
      if (!token.empty() && !add(token)) return;
      token.clear();
      if (c == '\0') return;
    } else if (token.size() < 11) {
      token.push_back(c);
    }
  }
}

class SymbolTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tnv-store-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(getcwd(old_cwd_, sizeof(old_cwd_)), old_cwd_);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    remove("TNVCache.tmp");
    for (const std::string& name : PartFiles()) remove(name.c_str());
    EXPECT_EQ(chdir(old_cwd_), 0);
    rmdir(dir_.c_str());
  }

  CSymbolTable table_{Env::Default()};
  std::string dir_;
  char old_cwd_[4096];
};

TEST_F(SymbolTableTest, EverySeparatorSplitsTheList) {
  table_.ParseSymbolList("A\tB\nC\rD E+F,G;H");
  const char* expected[] = {"A", "B", "C", "D", "E", "F", "G", "H"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(table_.FindSymbol(expected[i]), i) << expected[i];
  EXPECT_STREQ(table_.CountSymbols(), "8");
}

TEST_F(SymbolTableTest, TokensAreStoredOnceAndCaseSensitively) {
  table_.ParseSymbolList("MSFT,IBM,MSFT");
  table_.ParseSymbolList("IBM msft");
  EXPECT_EQ(table_.FindSymbol("MSFT"), 0);
  EXPECT_EQ(table_.FindSymbol("IBM"), 1);
  EXPECT_EQ(table_.FindSymbol("msft"), 2);
  EXPECT_STREQ(table_.CountSymbols(), "3");
}

TEST_F(SymbolTableTest, LongTokensKeepTheirFirstElevenCharacters) {
  table_.ParseSymbolList("ABCDEFGHIJKLMN,X");
  EXPECT_EQ(table_.FindSymbol("ABCDEFGHIJK"), 0);
  EXPECT_EQ(table_.FindSymbol("ABCDEFGHIJKLMN"), -1);
  EXPECT_EQ(table_.FindSymbol("ABCDEFGHIJKL"), -1);
  EXPECT_EQ(table_.FindSymbol("X"), 1);
}

TEST_F(SymbolTableTest, ListsWithoutTokensAddNothing) {
  for (const char* list : {"", " ", ",;+\t\r\n ", ",,,"}) {
    table_.ParseSymbolList(list);
    EXPECT_STREQ(table_.CountSymbols(), "0") << '"' << list << '"';
  }
  EXPECT_EQ(table_.FindSymbol(""), -1);
}

TEST_F(SymbolTableTest, AFullTableStopsAtTheFirstNewSymbol) {
  std::string list;
  for (int i = 0; i < CSymbolTable::kCapacity; ++i) list += "S" + std::to_string(i) + ",";
  table_.ParseSymbolList(list.c_str());
  EXPECT_STREQ(table_.CountSymbols(), "5000");
  std::string before = BlockOf(table_);
  table_.ParseSymbolList("S17,NEW,S4");
  EXPECT_EQ(BlockOf(table_), before);
  EXPECT_EQ(table_.FindSymbol("NEW"), -1);
  EXPECT_EQ(table_.FindSymbol("S4999"), 4999);
}

TEST_F(SymbolTableTest, ClearTableFreesEverySlot) {
  table_.ParseSymbolList("A,B,C");
  memcpy(table_.Record(1).LastPrice, "12.5", 5);
  table_.ClearTable();
  EXPECT_STREQ(table_.CountSymbols(), "0");
  EXPECT_EQ(table_.FindSymbol("B"), -1);
  EXPECT_EQ(BlockOf(table_), std::string(CSymbolTable::kBlockSize, '\0'));
  table_.ParseSymbolList("C");
  EXPECT_EQ(table_.FindSymbol("C"), 0);
}

TEST_F(SymbolTableTest, FieldTextReadsTheExactSymbolOnly) {
  table_.ParseSymbolList("IBM,MSFT");
  memcpy(table_.Record(1).LastPrice, "25.10", 6);
  const unsigned char* bytes = table_.Bytes();
  EXPECT_EQ(memcmp(bytes + 1 * 560 + 12, "25.10", 6), 0);

  FieldRef last_price;
  ASSERT_TRUE(FieldForFunction(2, &last_price));
  EXPECT_STREQ(table_.FieldText("MSFT", last_price), "25.10");
  EXPECT_STREQ(table_.FieldText("IBM", last_price), "");
  for (const char* other : {"msft", " MSFT", "MSFT ", "MSF", ""}) {
    EXPECT_STREQ(table_.FieldText(other, last_price), "") << '"' << other << '"';
  }
}

TEST_F(SymbolTableTest, FunctionNumbersMapToTheirFields) {
  struct Case {
    int32_t number;
    size_t offset;
    size_t width;
  } cases[] = {{2, 12, 10},   {3, 22, 10},   {4, 138, 10},  {5, 148, 10},  {8, 54, 10},
               {9, 42, 12},   {15, 86, 20},  {22, 290, 6},  {26, 328, 10}, {27, 338, 2},
               {28, 340, 10}, {40, 460, 20}, {42, 490, 10}};
  for (const Case& c : cases) {
    FieldRef field;
    ASSERT_TRUE(FieldForFunction(c.number, &field)) << c.number;
    EXPECT_EQ(field.offset, c.offset) << c.number;
    EXPECT_EQ(field.width, c.width) << c.number;
  }
  FieldRef field;
  for (int32_t number : {-1, 0, 1, 43, 1000}) EXPECT_FALSE(FieldForFunction(number, &field));
}

TEST_F(SymbolTableTest, TheCacheIsUntouchedWhileDisabled) {
  table_.ParseSymbolList("A,B");
  table_.SaveCache();
  EXPECT_FALSE(std::ifstream("TNVCache.tmp").good());

  WriteAll("TNVCache.tmp", std::string(CSymbolTable::kBlockSize, '\0'));
  table_.LoadCache();
  EXPECT_EQ(table_.FindSymbol("B"), 1);
}

TEST_F(SymbolTableTest, SavedAndLoadedTablesAreIdentical) {
  table_.SetCacheEnabled(true);
  table_.ParseSymbolList("MSFT,IBM");
  std::mt19937 rng(7);
  unsigned char* record = reinterpret_cast<unsigned char*>(&table_.Record(0));
  for (size_t i = 12; i < 2 * kRecord; ++i) {
    if (i < kRecord || i >= kRecord + 12) record[i] = static_cast<unsigned char>(rng());
  }
  std::string saved = BlockOf(table_);
  table_.SaveCache();
  EXPECT_EQ(ReadAll("TNVCache.tmp"), saved);
  EXPECT_EQ(PartFiles(), std::vector<std::string>{});

  table_.ClearTable();
  table_.LoadCache();
  EXPECT_EQ(BlockOf(table_), saved);
  EXPECT_EQ(table_.FindSymbol("IBM"), 1);
}

// Part files that saves killed before their rename left behind (of this version, with a
// process id and a number, and of earlier ones) go at the first save or load of a table.
TEST_F(SymbolTableTest, StalePartFilesAreRemovedByTheFirstSaveOrLoad) {
  for (bool save : {true, false}) {
    CSymbolTable table(Env::Default());
    table.SetCacheEnabled(true);
    table.ParseSymbolList("MSFT");
    for (const char* stale : {"TNVCache.tmp.part", "TNVCache.tmp.4242.7.part"}) {
      WriteAll(stale, std::string(1000, 'k'));
    }
    WriteAll("other.part", "kept");
    if (save) {
      table.SaveCache();
      EXPECT_EQ(ReadAll("TNVCache.tmp"), BlockOf(table));
    } else {
      table.LoadCache();
      EXPECT_EQ(table.FindSymbol("MSFT"), 0);
    }
    EXPECT_EQ(PartFiles(), std::vector<std::string>{"other.part"}) << (save ? "save" : "load");
    remove("other.part");
  }
}

// Every save writes a part file of its own, named by the process and the number of the save,
// so no two writers, in one process or in several, ever share one.
TEST_F(SymbolTableTest, EverySaveWritesAPartFileOfItsOwn) {
  struct RecordingEnv : EnvWrapper {
    RecordingEnv() : EnvWrapper(Env::Default()) {}
    std::unique_ptr<File> OpenFile(const char* path, unsigned mode) override {
      if ((mode & kCreate) != 0) created.push_back(path);
      return EnvWrapper::OpenFile(path, mode);
    }
    std::vector<std::string> created;
  } env;
  CSymbolTable first(&env), second(&env);
  for (CSymbolTable* table : {&first, &second, &first, &second}) {
    table->SetCacheEnabled(true);
    table->SaveCache();
  }
  ASSERT_EQ(env.created.size(), 4u);
  const std::string prefix = "TNVCache.tmp." + std::to_string(getpid()) + ".";
  for (size_t i = 0; i < env.created.size(); ++i) {
    EXPECT_EQ(env.created[i].compare(0, prefix.size(), prefix), 0) << env.created[i];
    for (size_t j = 0; j < i; ++j) EXPECT_NE(env.created[i], env.created[j]);
  }
  EXPECT_EQ(PartFiles(), std::vector<std::string>{});
}

// Two processes saving the cache file over and over at once: every read of the file finds
// one writer's whole image, never a mix or a short file, and no part file stays behind.
TEST_F(SymbolTableTest, TwoProcessesSavingAtOnceLeaveAWholeImage) {
  table_.SetCacheEnabled(true);
  table_.SaveCache();  // the first save of this table has swept; the children's saves sweep too
  constexpr int kSaves = 60;
  pid_t writers[2];
  for (int w = 0; w < 2; ++w) {
    writers[w] = fork();
    ASSERT_GE(writers[w], 0);
    if (writers[w] == 0) {
      CSymbolTable table(Env::Default());
      table.SetCacheEnabled(true);
      memset(&table.Record(0), 'a' + w, CSymbolTable::kBlockSize);
      for (int i = 0; i < kSaves; ++i) table.SaveCache();
      _exit(0);
    }
  }
  const std::string images[] = {std::string(CSymbolTable::kBlockSize, 'a'),
                                std::string(CSymbolTable::kBlockSize, 'b'), BlockOf(table_)};
  int running = 2;
  int torn = 0;
  while (running > 0) {
    const std::string seen = ReadAll("TNVCache.tmp");
    if (seen != images[0] && seen != images[1] && seen != images[2]) ++torn;
    for (pid_t& writer : writers) {
      int status = 0;
      if (writer > 0 && waitpid(writer, &status, WNOHANG) == writer) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        writer = 0;
        --running;
      }
    }
  }
  EXPECT_EQ(torn, 0);
  const std::string last = ReadAll("TNVCache.tmp");
  EXPECT_TRUE(last == images[0] || last == images[1]);
  EXPECT_EQ(PartFiles(), std::vector<std::string>{});
}

TEST_F(SymbolTableTest, AMissingCacheFileLeavesTheTable) {
  table_.SetCacheEnabled(true);
  table_.ParseSymbolList("A");
  table_.LoadCache();
  EXPECT_EQ(table_.FindSymbol("A"), 0);
}

TEST_F(SymbolTableTest, SavingReplacesTheWholeOldFile) {
  table_.SetCacheEnabled(true);
  WriteAll("TNVCache.tmp", std::string(CSymbolTable::kBlockSize + 1000, 'x'));
  table_.ParseSymbolList("Q");
  table_.SaveCache();
  EXPECT_EQ(ReadAll("TNVCache.tmp"), BlockOf(table_));
}

// A save whose open, write, sync or rename fails keeps the old cache file and leaves no part
// file behind; the next load gives the old table.
TEST(SymbolTableSaveTest, AFailedSaveKeepsTheOldCacheFile) {
  for (FaultOp op : {FaultOp::kOpenFile, FaultOp::kWrite, FaultOp::kSync, FaultOp::kRename}) {
    MemEnv mem;
    FaultEnv faults(&mem);
    CSymbolTable table(&faults);
    table.SetCacheEnabled(true);
    table.ParseSymbolList("OLD");
    table.SaveCache();
    const std::string old_image = BlockOf(table);
    ASSERT_EQ(mem.Contents(CSymbolTable::kCacheFileName), old_image);

    table.ClearTable();
    table.ParseSymbolList("NEW,ER");
    faults.FailNth(op, ".part");
    table.SaveCache();
    EXPECT_EQ(faults.failures(), 1u) << FaultOpName(op);
    EXPECT_EQ(mem.Contents(CSymbolTable::kCacheFileName), old_image) << FaultOpName(op);
    for (const auto& file : mem.files) {
      EXPECT_EQ(file.first.find(".part"), std::string::npos) << file.first << " " << FaultOpName(op);
    }
    CSymbolTable loaded(&faults);
    loaded.SetCacheEnabled(true);
    loaded.LoadCache();
    EXPECT_EQ(loaded.FindSymbol("OLD"), 0) << FaultOpName(op);
    EXPECT_EQ(loaded.FindSymbol("NEW"), -1) << FaultOpName(op);
  }
}

// A cache file may hold anything: every lookup, count and field read must answer what its
// bytes imply and stay inside the block.
TEST_F(SymbolTableTest, OddCacheFilesAnswerWhatTheirBytesImply) {
  table_.SetCacheEnabled(true);
  std::string image(CSymbolTable::kBlockSize, '\0');
  auto put = [&](int slot, const std::string& bytes) { memcpy(&image[slot * kRecord], bytes.data(), bytes.size()); };
  put(0, std::string("AAA\0", 4));
  put(1, "ABCDEFGHIJKL");                       // no terminator in the symbol field
  put(3, std::string("DUP\0", 4));               // slot 2 is free
  put(4, std::string("DUP\0", 4));
  memcpy(&image[4 * kRecord + 12], "1234567890", 10);  // a field without terminator
  memcpy(&image[3 * kRecord + 12], "7.5", 4);
  put(4999, std::string("LAST\0", 5));

  struct Case {
    std::string image;
    const char* label;
  } cases[] = {{image, "exact size"},
               {image.substr(0, 5 * kRecord + 7), "short file"},
               {image + std::string(5000, 'Z'), "long file"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    table_.ClearTable();
    table_.ParseSymbolList("KEEP");
    table_.ParseSymbolList("A1,A2,A3,A4,A5,A6");
    WriteAll("TNVCache.tmp", c.image);
    table_.LoadCache();
    std::string block = BlockOf(table_);
    for (const char* key : {"AAA", "ABCDEFGHIJKL", "ABCDEFGHIJK", "DUP", "LAST", "A6", "KEEP"}) {
      EXPECT_EQ(table_.FindSymbol(key), ReferenceFind(block, key)) << key;
    }
    EXPECT_STREQ(table_.CountSymbols(), "2");
    FieldRef last_price;
    FieldForFunction(2, &last_price);
    EXPECT_STREQ(table_.FieldText("DUP", last_price), "7.5");
    // The list walk takes the free slot 2 for a new symbol and finds DUP at slot 3.
    table_.ParseSymbolList("NEW DUP NEW2");
    EXPECT_EQ(table_.FindSymbol("NEW"), 2);
    EXPECT_EQ(table_.FindSymbol("DUP"), 3);
  }
}

// The index answers exactly as the plain walk over the slots, through any sequence of lists,
// loads and clears.
TEST_F(SymbolTableTest, IndexedLookupsMatchAPlainScan) {
  table_.SetCacheEnabled(true);
  std::mt19937 rng(12345);
  std::string model(CSymbolTable::kBlockSize, '\0');
  const char alphabet[] = "ABCab1.+, ;";
  auto random_list = [&]() {
    std::string list;
    int n = static_cast<int>(rng() % 200);
    for (int i = 0; i < n; ++i) list.push_back(alphabet[rng() % (sizeof(alphabet) - 1)]);
    return list;
  };
  for (int round = 0; round < 300; ++round) {
    unsigned op = rng() % 20;
    if (op == 0) {
      table_.ClearTable();
      model.assign(CSymbolTable::kBlockSize, '\0');
    } else if (op == 1) {
      // A cache image with holes, duplicates and unterminated symbols.
      std::string image(CSymbolTable::kBlockSize, '\0');
      for (int i = 0; i < 300; ++i) {
        int slot = static_cast<int>(rng() % 400);
        int length = 1 + static_cast<int>(rng() % 12);
        for (int k = 0; k < length; ++k) image[slot * kRecord + k] = "ABab"[rng() % 4];
      }
      WriteAll("TNVCache.tmp", image.substr(0, rng() % 2 ? image.size() : 200 * kRecord + 3));
      table_.LoadCache();
      std::string file = ReadAll("TNVCache.tmp");
      memcpy(&model[0], file.data(), file.size());
    } else {
      std::string list = random_list();
      table_.ParseSymbolList(list.c_str());
      ReferenceParse(model, list);
    }
    ASSERT_EQ(BlockOf(table_), model) << "round " << round;
    for (int probe = 0; probe < 20; ++probe) {
      std::string key;
      int length = static_cast<int>(rng() % 13);
      for (int k = 0; k < length; ++k) key.push_back("ABab1."[rng() % 6]);
      ASSERT_EQ(table_.FindSymbol(key.c_str()), ReferenceFind(model, key)) << key;
    }
  }
}

}  // namespace
}  // namespace tnv
