// vok score: the score written from a roll, a line a row with its notes from
// the lowest up, which vok_compiler turns back into the very same roll.
#include "decompile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "byte_fixtures.h"
#include "roll_reader.h"

namespace {

// The stream is read twice, first by summarize_roll and then by write_score, which also takes that
// summary, so it is rewound between the two. An incomplete summary fails the test without ending
// the function, so both streams still get closed.
std::string score_of(const std::string& roll_bytes) {
  std::FILE* roll = stream_of(roll_bytes);
  const roll_summary summary = summarize_roll(roll, "r.vok", count_only);
  EXPECT_TRUE(summary.complete);
  std::rewind(roll);
  std::FILE* out = std::tmpfile();
  write_score(roll, "r.vok", summary, out);
  std::string text = text_of(out);
  std::fclose(out);
  std::fclose(roll);
  return text;
}

TEST(Decompile, TheScoreOfARoll) {
  std::string every;
  for (const char* note : {"G-1", "G#1", "A-1", "A#1", "B-1", "C-2", "C#2", "D-2", "D#2", "E-2",
                           "F-2", "F#2", "G-2", "G#2", "A-2", "A#2", "B-2", "C-3", "C#3", "D-3",
                           "D#3", "E-3", "F-3", "F#3", "G-3", "G#3", "A-3", "A#3", "B-3", "C-4"})
    every += note;
  const struct {
    const char* what;
    std::string score;
    // With TRANSPOSE,2 the row A#3B-2xxxD-2 is written E-2C-4: A#3 becomes C-4, which xxx keeps,
    // B-2 becomes C#3 and is cleared, and D-2 becomes E-2.
    std::string written;
  } cases[] = {
      {"no rows", "Song\nEND\n", "Song\nEND\n"},
      {"an empty header", "\nC-2\nEND\n", "\nC-2\nEND\n"},
      {"notes from the lowest up, flats as sharps, rests kept",
       "Ode to Joy\nE-2C-2\n\tremark\nBb2\nC-4G-1\nEND\n",
       "Ode to Joy\nC-2E-2\n\nA#2\nG-1C-4\nEND\n"},
      {"transposed and xxx as the roll has them", "T\nTRANSPOSE,2\nC-2\nA#3B-2xxxD-2\nEND\n",
       "T\nD-2\nE-2C-4\nEND\n"},
      {"every note", "T\n" + every + "\nEND\n", "T\n" + every + "\nEND\n"},
      {"CR LF read, LF written", "T\r\nC-2\r\nEND\r\n", "T\nC-2\nEND\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string roll = roll_of(c.score);
    const std::string written = score_of(roll);
    EXPECT_EQ(written, c.written);
    // The written text may differ from the score given, as E-2C-2 does from C-2E-2, so the round
    // trip is judged on the bytes of the roll.
    EXPECT_EQ(roll_of(written), roll) << "not the same roll again";
  }
}

}  // namespace
