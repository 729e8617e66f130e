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

// A row is a beat divided by the rows a beat the header gives, one when it
// gives none or a number outside 1 to 64; the whole score and its header
// alone say the same.
TEST(ScoreTiming, RowsPerBeatFromTheHeaderOrOne) {
  const struct {
    const char* score;
    int rows;
  } cases[] = {
      {"Song\nC-2\nEND\n", 1},
      {"Song\ttempo 120 bpm, 4 rows per beat\nC-2\nEND\n", 4},
      {"Song\ttempo 120 bpm, 4 rows per beat\r\nC-2\r\nEND\r\n", 4},
      {"Song\ttempo 120 bpm\nC-2\tbpm, 8 rows per beat\nEND\n", 1},
      {"Song\ttempo 120 bpm, 64 rows per beat\nEND\n", 64},
      {"Song\ttempo 120 bpm, 65 rows per beat\nEND\n", 1},
      {"Song\ttempo 120 bpm, 0 rows per beat\nEND\n", 1},
      {"", 1},
  };
  for (const auto& c : cases) {
    std::FILE* score = stream_of(c.score);
    EXPECT_EQ(rows_per_beat_of_score(score), c.rows) << c.score;
    EXPECT_EQ(timing_of_score(score).rows_per_beat, c.rows) << c.score;
    std::fclose(score);
  }
}

// A line of more than 998 characters is two rows, as the conversion reads
// it: the remarks after it fall on the rows the roll has. A line of 998
// characters and its line feed is one row.
TEST(ScoreTiming, RowsOfLongLinesAsTheConversionReadsThem) {
  const struct {
    std::size_t filler;  // remark characters after "C-2\tbar 1 "
    long bar_2_row;      // the row of "bar 2" on the line after
  } cases[] = {
      {987, 1},  // 997 characters and the line feed
      {988, 2},  // 998 characters, the line feed the start of the next line
      {989, 2},  // one character on
      {988 + 997, 2}, {988 + 998, 3},
  };
  for (const auto& c : cases) {
    std::string text = "Song\ttempo 90 bpm, 2 rows per beat\nC-2\tbar 1 ";
    std::string filler(c.filler, 'x');
    for (std::size_t k = 998 - 10; k < filler.size(); k += 998) filler[k] = '\t';
    text += filler + "\nE-2\tbar 2, tempo 120 bpm\nEND\n";
    std::FILE* score = stream_of(text);
    const timing t = timing_of_score(score);
    std::fclose(score);
    ASSERT_EQ(t.bars.size(), 2u) << c.filler;
    EXPECT_EQ(t.bars[1].row, c.bar_2_row) << c.filler;
    ASSERT_EQ(t.tempos.size(), 2u) << c.filler;
    EXPECT_EQ(t.tempos[1].row, c.bar_2_row) << c.filler;
  }
}

}  // namespace
