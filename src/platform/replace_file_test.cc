// ReplaceFile over a platform in memory that fails its steps on cue: the steps in their order
// (the sync before the rename, the folder's sync after it), and the old file kept whichever
// step fails.
#include "platform/replace_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "env/fault_env.h"
#include "env/file_text.h"
#include "env/mem_env.h"

namespace tnv {
namespace {

constexpr char kPath[] = "dir/target";
constexpr char kPart[] = "dir/target.part";

class ReplaceFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(WriteAllOf(kPath, "old", &mem_)); }

  bool Replace(const std::string& bytes) {
    return ReplaceFile(&faults_, kPath, kPart, bytes.data(), static_cast<uint32_t>(bytes.size()));
  }

  MemEnv mem_;
  FaultEnv faults_{&mem_};
};

TEST_F(ReplaceFileTest, SyncsTheNewFileBeforeTheRenameAndTheFolderAfterIt) {
  ASSERT_TRUE(Replace("new"));
  EXPECT_EQ(mem_.Contents(kPath), "new");
  EXPECT_EQ(mem_.Contents(kPart), "<missing>");
  EXPECT_EQ(faults_.trace,
            (std::vector<std::string>{"open dir/target.part", "write dir/target.part",
                                      "sync dir/target.part",
                                      "rename dir/target.part dir/target", "syncdir dir/target"}));
}

TEST_F(ReplaceFileTest, AFailedStepKeepsTheOldFileAndRemovesThePart) {
  for (FaultOp op : {FaultOp::kOpenFile, FaultOp::kWrite, FaultOp::kSync, FaultOp::kRename}) {
    faults_.FailNth(op, kPart);
    EXPECT_FALSE(Replace("new")) << FaultOpName(op);
    EXPECT_EQ(faults_.failures(), 1u) << FaultOpName(op);
    EXPECT_EQ(mem_.Contents(kPath), "old") << FaultOpName(op);
    EXPECT_EQ(mem_.Contents(kPart), "<missing>") << FaultOpName(op);
  }
}

TEST_F(ReplaceFileTest, AFolderThatCannotBeSyncedStillHoldsTheNewFile) {
  faults_.FailNth(FaultOp::kSyncDirectory, kPath);
  EXPECT_TRUE(Replace("new"));
  EXPECT_EQ(faults_.failures(), 1u);
  EXPECT_EQ(mem_.Contents(kPath), "new");
}

}  // namespace
}  // namespace tnv
