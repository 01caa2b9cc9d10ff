// A process killed (SIGKILL) at a random moment while it saves the quote cache file: the file
// holds the complete old image or the complete new one, never a torn one, and the next load
// gives exactly one of the two tables.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "platform/env.h"
#include "store/symbol_table.h"
#include "helpers/stress_util.h"

namespace tnv {
namespace {

constexpr int kKills = 200;
// Kills past kKills, made only until both outcomes have been seen.
constexpr int kMoreKillsAtMost = 2000;

// Copies at most width - 1 characters of text and a NUL into a field.
void Put(char* field, size_t width, const std::string& text) {
  const size_t n = text.size() < width - 1 ? text.size() : width - 1;
  memcpy(field, text.data(), n);
  field[n] = '\0';
}

// Fills the table with a content of its own for generation g: symbols and prices that differ
// from every other generation's in every record.
void FillGeneration(CSymbolTable& table, int g) {
  table.ClearTable();
  for (int slot = 0; slot < table.Capacity(); ++slot) {
    QuoteRecord& r = table.Record(slot);
    Put(r.Symbol, sizeof(r.Symbol), "S" + std::to_string(slot) + "G" + std::to_string(g % 1000));
    Put(r.LastPrice, sizeof(r.LastPrice), std::to_string(g) + "." + std::to_string(slot % 100));
    Put(r.Name, sizeof(r.Name), "gen " + std::to_string(g) + " slot " + std::to_string(slot));
  }
}

std::string Image(const CSymbolTable& table) {
  return std::string(reinterpret_cast<const char*>(table.Bytes()), CSymbolTable::kBlockSize);
}

TEST(CacheKill, FileIsAlwaysTheOldOrTheNewImage) {
  Env* env = Env::Default();
  CSymbolTable table(env);
  ASSERT_TRUE(table.ok());
  table.SetCacheEnabled(true);

  FillGeneration(table, 0);
  // How long one save takes here, so that the kills spread over the whole of a save.
  const auto start = std::chrono::steady_clock::now();
  table.SaveCache();
  const auto save_us = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - start).count();
  std::string old_image = Image(table);
  ASSERT_EQ(stress::ReadWhole(CSymbolTable::kCacheFileName), old_image);

  std::mt19937 random(16240);
  std::uniform_int_distribution<long> delay(0, 2 * save_us + 200);
  int kept_old = 0, got_new = 0, old_generation = 0;
  const int kills = stress::Scaled(kKills);
  // The race is tested only when the reader has seen both outcomes: kills go on past the
  // planned number until it has, each then aimed at the outcome still missing (at once for the
  // old image, after several saves' time for the new one).
  int g = 1;
  for (; g <= kills + kMoreKillsAtMost; ++g) {
    const bool more = g > kills;
    if (more && kept_old > 0 && got_new > 0) break;
    FillGeneration(table, g);
    const std::string new_image = Image(table);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = stress::Spawn([&] {
      close(ready[0]);
      char go = 1;
      if (write(ready[1], &go, 1) != 1) return 3;
      table.SaveCache();
      // Saves again until killed, so that a late kill still lands inside a save.
      for (;;) table.SaveCache();
    });
    close(ready[1]);
    char go;
    ASSERT_EQ(read(ready[0], &go, 1), 1);
    close(ready[0]);
    long wait_us = delay(random);
    if (more) wait_us = got_new == 0 ? 4 * save_us + 2000 : 0;
    std::this_thread::sleep_for(std::chrono::microseconds(wait_us));
    kill(child, SIGKILL);
    ASSERT_EQ(stress::WaitExit(child), -1);

    const std::string file = stress::ReadWhole(CSymbolTable::kCacheFileName);
    const bool is_old = file == old_image;
    const bool is_new = file == new_image;
    ASSERT_TRUE(is_old || is_new) << "torn cache file after kill " << g << " (" << file.size()
                                  << " bytes)";
    CSymbolTable loaded(env);
    loaded.SetCacheEnabled(true);
    loaded.LoadCache();
    ASSERT_EQ(Image(loaded), file) << "kill " << g;
    char symbol[16];
    snprintf(symbol, sizeof(symbol), "S7G%d", (is_new ? g : old_generation) % 1000);
    ASSERT_EQ(loaded.FindSymbol(symbol), 7) << "kill " << g;
    if (is_new) {
      ++got_new;
      old_image = new_image;
      old_generation = g;
    } else {
      ++kept_old;
    }
  }
  printf("kills: %d, old image kept: %d, new image: %d (one save: %ld us)\n", g - 1, kept_old,
         got_new, static_cast<long>(save_us));
  EXPECT_GT(kept_old, 0) << "no kill landed before a rename: the old image was never seen";
  EXPECT_GT(got_new, 0) << "no save was ever complete: the new image was never seen";
}

}  // namespace
}  // namespace tnv
