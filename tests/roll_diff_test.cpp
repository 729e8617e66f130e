// The comparison of two rolls.
#include "roll_diff.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "byte_fixtures.h"

namespace {

// The context is the caller's int, raised once for each row reported.
void count(void* context, const row_difference&) { ++*static_cast<int*>(context); }

TEST(RollDiff, RowsChangedAddedAndNotes) {
  std::FILE* a = stream_of("VOK,1.1\nT\n@@@@@\nA@@@@\n@A@@@\nEND\n");
  std::FILE* b = stream_of("VOK,1.1\nU\n@@@@@\nA@@@@\n@B@@@\nA@@@@\nEND\n");
  int differing = 0;
  const roll_difference d = diff_rolls(a, "a", b, "b", timing(), count, &differing);
  std::fclose(a);
  std::fclose(b);
  // The second row swaps one note for another, so it counts as one removed and one added. The
  // third row exists only in b and brings the other added note.
  EXPECT_EQ(differing, 2);
  EXPECT_EQ(d.changed, 1);
  EXPECT_EQ(d.only_b, 1);
  EXPECT_EQ(d.notes_added, 2);
  EXPECT_EQ(d.notes_removed, 1);
  EXPECT_EQ(d.header_a, "T");
  EXPECT_EQ(d.header_b, "U");
  EXPECT_FALSE(d.same());
}

}  // namespace
