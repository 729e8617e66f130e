// The tempo, rows and bars a score's remarks give.
#include "score_timing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "byte_fixtures.h"

namespace {

TEST(ScoreTiming, TempoRowsAndBarsFromRemarks) {
  std::FILE* score = stream_of(
      "Song\ttempo 90 bpm, 2 rows per beat\nC-2\tbar 1\nTRANSPOSE,2\nD-2\n\tbar 2, tempo 120 bpm\n"
      "E-2\nEND\nC-2\ttempo 60 bpm\n");
  const timing t = timing_of_score(score);
  std::fclose(score);
  EXPECT_TRUE(t.stated);
  EXPECT_EQ(t.rows_per_beat, 2);
  // The tempo of 60 stands after END and is not counted.
  ASSERT_EQ(t.tempos.size(), 2u);
  EXPECT_EQ(t.tempos[0].row, 0);
  EXPECT_DOUBLE_EQ(t.tempos[0].bpm, 90);
  // Rows count from 0 and the TRANSPOSE line takes none: C-2 is row 0, D-2 row 1, and the line
  // with only a remark is row 2.
  EXPECT_EQ(t.tempos[1].row, 2);
  EXPECT_DOUBLE_EQ(t.tempos[1].bpm, 120);
  ASSERT_EQ(t.bars.size(), 2u);
  EXPECT_EQ(t.bars[1].row, 2);
  EXPECT_EQ(t.bars[1].bar, 2);
}

}  // namespace
