// The rows of a score with errors, as far as they go.
#include "lenient_roll.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "byte_fixtures.h"
#include "conversion.h"

namespace {

// The roll drawn while a score has errors: every row, the unknown tokens left
// out and their rows named. Each gives the roll that vok_compiler makes of
// the score written without them.
TEST(LenientRoll, RowsAsFarAsTheyGo) {
  const struct {
    const char* score;
    std::vector<long> faulty;
    long rows;
    const char* same_as;  // a score without errors of the same roll
  } cases[] = {
      {"T\nC-2\nH-2C-2\nEND\n", {2}, 2, "T\nC-2\nC-2\nEND\n"},
      {"T\nC-2\nTRANSPOSE,99\nC-2\n", {}, 2, "T\nC-2\nC-2\nEND\n"},
      {"T\nTRANSPOSE,2\nA#3\nC-2x\nEND\nC-2\n", {2}, 2, "T\nC-4\nD-2\nEND\n"},
      {"T\n\nEND\n", {}, 1, "T\n\nEND\n"},
      {"END\nC-2\n", {}, 0, "END\n"},
      {"Tune\tremark\nC-2E-2\nTRANSPOSE,3\nBb1\nxxxG#3\n\nEND\n",
       {},
       4,
       "Tune\tremark\nC-2E-2\nTRANSPOSE,3\nBb1\nxxxG#3\n\nEND\n"},
  };
  for (const auto& c : cases) {
    std::FILE* score = stream_of(c.score);
    std::FILE* roll = std::tmpfile();
    std::vector<long> faulty;
    EXPECT_EQ(write_lenient_roll(score, roll, &faulty), c.rows) << c.score;
    EXPECT_EQ(faulty, c.faulty) << c.score;
    std::FILE* clean = stream_of(c.same_as);
    std::FILE* converted = std::tmpfile();
    conversion conversion_of_clean;
    ASSERT_TRUE(convert(&conversion_of_clean, clean, converted)) << c.same_as;
    EXPECT_EQ(text_of(roll), text_of(converted)) << c.score;
    for (std::FILE* f : {score, roll, clean, converted}) std::fclose(f);
  }
}

}  // namespace
