/*
 * Captures what show_progress prints for a run of block sizes: one # per block, then a KiB mark
 * when the total reaches or passes a multiple of 32 KiB.
 */
#include "ravelquist/cli/progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scratch.h"

namespace {

std::string progress_for(const std::vector<int> &blocks) {
  return output_of([&] {
    Progress progress;
    for (int block : blocks) show_progress(progress, block);
  });
}

// `count` blocks of `size` bytes.
std::vector<int> blocks_of(int size, int count) { return std::vector<int>(count, size); }

}  // namespace

TEST(ShowProgress, MarksEachMultipleOf32KibOnceAfterItsBlock) {
  EXPECT_EQ(progress_for({32767}), "#");
  EXPECT_EQ(progress_for({32768}), "#32K");
  EXPECT_EQ(progress_for({32767, 1}), "##32K");
  EXPECT_EQ(progress_for({30768, 4000}), "##32K");  // 2000 bytes past the mark
  EXPECT_EQ(progress_for({32768, 32768}), "#32K#64K");
  EXPECT_EQ(progress_for(blocks_of(4096, 16)), "########32K########64K");
  // Eight blocks make 32760 bytes, 8 short, so the ninth brings the mark; sixteen make 65520, so
  // 64K waits for the seventeenth.
  EXPECT_EQ(progress_for(blocks_of(4095, 17)), "#########32K########64K");
  EXPECT_EQ(progress_for({}), "");
}

// The total lives in the Progress object, which progress_for creates anew each call.
TEST(ShowProgress, StartsAfreshForEveryTransfer) {
  EXPECT_EQ(progress_for({32768}), "#32K");
  EXPECT_EQ(progress_for({32768}), "#32K");
}
