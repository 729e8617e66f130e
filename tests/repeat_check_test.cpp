// The comb's limit: which strikes of a note come too soon after the one
// before, in the order the strip plays them, where the warning stands, and
// when moving the note a row later is offered as its fix.
#include "repeat_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "byte_fixtures.h"
#include "check.h"

namespace {

// Rows of 2 mm on the usual strip (a beat of 8 mm, 4 mm between strikes):
// a note may sound again two rows later, not one.
const char* const four = "S\ttempo 100 bpm, 4 rows per beat";
// Rows of 1 mm: four rows apart.
const char* const eight = "S\ttempo 100 bpm, 8 rows per beat";

std::string score(const std::string& header, const std::vector<std::string>& lines) {
  std::string s = header + "\n";
  for (const std::string& line : lines) s += line + "\n";
  return s + "END\n";
}

// A warning as "L:C-E", each edit of its fix after it as " fix L:C-E=TEXT".
std::string shown_repeat(const problem& p) {
  std::string s =
      std::to_string(p.line) + ":" + std::to_string(p.column) + "-" + std::to_string(p.end_column);
  for (const edit& e : p.fix)
    s += " fix " + std::to_string(e.line) + ":" + std::to_string(e.column) + "-" +
         std::to_string(e.end_column) + "=" + e.text;
  return s;
}

std::vector<problem> repeats_of(const std::string& text, const strip_profile& profile = {}) {
  std::FILE* file = stream_of(text);
  std::vector<problem> found = find_repeats(file, "s.txt", profile);
  // The score is left rewound, for the check that reads it next.
  EXPECT_EQ(std::ftell(file), 0L);
  std::fclose(file);
  return found;
}

// Checks the code and severity of every warning on the way, so the tables need to hold only places
// and fixes.
std::vector<std::string> shown_repeats(const std::string& text, const strip_profile& profile = {}) {
  std::vector<std::string> lines;
  for (const problem& p : repeats_of(text, profile)) {
    EXPECT_STREQ(p.code, "repeat-too-soon");
    EXPECT_EQ(p.kind, severity::warning);
    lines.push_back(shown_repeat(p));
  }
  return lines;
}

// The least distance is the comb's limit divided by the length of a row, rounded up: at 3 rows per
// beat a row is 8/3 = 2.67 mm, and 4/2.67 = 1.5 gives 2. An exact quotient must not be pushed up
// by rounding errors, as with 4 mm rows, where the answer is 1. A limit of 0 gives 0.
TEST(RepeatCheck, LeastRowsApart) {
  strip_profile usual;
  strip_profile wider;
  wider.repeat = 4.01;
  strip_profile none;
  none.repeat = 0;
  strip_profile short_beat;
  short_beat.beat = 7.98;
  const struct {
    const strip_profile& profile;
    int rows_per_beat;
    long least;
  } cases[] = {
      {usual, 1, 1},       // rows of 8 mm
      {usual, 2, 1},       // 4 mm: exactly the limit
      {usual, 3, 2},       // 2.67 mm
      {usual, 4, 2},       // 2 mm: exactly two rows
      {usual, 5, 3},       // 1.6 mm
      {usual, 64, 32},     // 0.125 mm
      {wider, 2, 2},       // 4 mm, a hair short of 4.01
      {short_beat, 2, 2},  // 3.99 mm
      {none, 4, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows_per_beat);
    EXPECT_EQ(least_rows_apart(c.profile, c.rows_per_beat), c.least);
  }
}

// The first argument counts notes from G-1 as 0, so 17 is C-3 and 29 is C-4; the second is the
// distance in rows. Three rows at 16 to the beat are 3 * 8/16 = 1.5 mm. Lengths are shown with at
// most two decimals here and without trailing zeros.
TEST(RepeatCheck, TheWords) {
  strip_profile usual;
  strip_profile odd;
  odd.repeat = 4.1;
  EXPECT_EQ(repeat_words(17, 1, usual, 4),
            "C-3 sounds again 2 mm after the last one; the comb needs 4 mm");
  EXPECT_EQ(repeat_words(17, 1, usual, 3),
            "C-3 sounds again 2.67 mm after the last one; the comb needs 4 mm");
  EXPECT_EQ(repeat_words(0, 3, usual, 16),
            "G-1 sounds again 1.5 mm after the last one; the comb needs 4 mm");
  EXPECT_EQ(repeat_words(29, 1, odd, 2),
            "C-4 sounds again 4 mm after the last one; the comb needs 4.1 mm");
  // The same words must come out of a whole check, together with the note as written and the
  // file's name.
  const std::vector<problem> found = repeats_of(score(four, {"C-3", "C-3"}));
  ASSERT_EQ(found.size(), 1U);
  EXPECT_EQ(found[0].message, "C-3 sounds again 2 mm after the last one; the comb needs 4 mm");
  EXPECT_EQ(found[0].source, "C-3");
  EXPECT_STREQ(found[0].file, "s.txt");
}

TEST(RepeatCheck, StrikesTooSoon) {
  // Rests of "xxx" fill a row without striking a note. 42 of them are 126 characters, and a line
  // is read only up to 127, so another note does not fit. 41 are 123 characters, which leaves room
  // for one at column 124.
  const std::string row42 = [] {
    std::string s;
    for (int i = 0; i < 42; ++i) s += "xxx";
    return s;
  }();
  const std::string row41 = row42.substr(3);
  // A fix appears only where the move helps. At 1 mm a row, four rows are needed: strikes in rows
  // 0 and 3 become 0 and 4, but 0 and 2 would become 0 and 3, still too close. The following
  // strike counts too: with one in row 7, moving 3 to 4 leaves three rows, while one in row 8
  // leaves four.
  const struct {
    const char* what;
    // A TRANSPOSE line is not a row, and notes are compared after shifting: A#2 raised by 2 sounds
    // as C-3, one row after the C-3 before it. Text behind a tab is not part of the notes, so a
    // moved note goes in front of the tab.
    std::string score;
    std::vector<std::string> warnings;
  } cases[] = {
      {"a row a beat: never too soon", score("S", {"C-3", "C-3"}), {}},
      {"rows of 4 mm: never too soon", score("S\t2 rows per beat", {"C-3", "C-3"}), {}},
      {"one row apart, the last row: no fix", score(four, {"C-3", "C-3"}), {"3:1-4"}},
      {"two rows apart", score(four, {"C-3", "", "C-3"}), {}},
      {"moved a row later", score(four, {"C-3", "C-3", ""}), {"3:1-4 fix 3:1-4= fix 4:1-1=C-3"}},
      {"moved after the next row's notes",
       score(four, {"C-3", "E-3C-3", "G-3\tbar 2"}),
       {"3:4-7 fix 3:4-7= fix 4:4-4=C-3"}},
      {"not where the next row has the note",
       score(four, {"C-3", "C-3", "C-3"}),
       {"3:1-4", "4:1-4"}},
      {"three strikes: the last moved",
       score(four, {"C-3", "C-3", "C-3", "", ""}),
       {"3:1-4", "4:1-4 fix 4:1-4= fix 5:1-1=C-3"}},
      {"other notes do not count", score(four, {"C-3", "D-3", "E-3C-2"}), {}},
      {"each note on its own",
       score(four, {"C-3E-3", "C-3E-3", ""}),
       {"3:1-4 fix 3:1-4= fix 4:1-1=C-3", "3:4-7"}},
      {"named twice on its line: at the last, no fix",
       score(four, {"C-3", "C-3C-3", ""}),
       {"3:4-7"}},
      {"the note as it sounds, after TRANSPOSE",
       score(four, {"C-3", "TRANSPOSE,2", "A#2"}),
       {"4:1-4"}},
      {"not moved across a TRANSPOSE line",
       score(four, {"C-3", "C-3", "TRANSPOSE,2", "D-2"}),
       {"3:1-4"}},
      {"a flat is the sharp below",
       score(four, {"C#3", "Db3", ""}),
       {"3:1-4 fix 3:1-4= fix 4:1-1=Db3"}},
      {"xxx clears F#3", score(four, {"F#3", "F#3xxx"}), {}},
      {"xxx keeps G-3", score(four, {"G-3", "G-3xxx", ""}), {"3:1-4 fix 3:1-4= fix 4:1-1=G-3"}},
      {"xxx before the note does not clear it",
       score(four, {"C-3", "xxxC-3", ""}),
       {"3:4-7 fix 3:4-7= fix 4:1-1=C-3"}},
      {"a rest line is a row", score(four, {"C-3", "\tremark", "C-3"}), {}},
      {"the next row with room for the note",
       score(four, {"C-3", "C-3", row41}),
       {"3:1-4 fix 3:1-4= fix 4:124-124=C-3"}},
      {"the next row full", score(four, {"C-3", "C-3", row42}), {"3:1-4"}},
      {"rows of 1 mm: three apart is too soon, and moved",
       score(eight, {"C-3", "", "", "C-3", ""}),
       {"5:1-4 fix 5:1-4= fix 6:1-1=C-3"}},
      {"rows of 1 mm: two apart, a row later is still too soon",
       score(eight, {"C-3", "", "C-3", "", ""}),
       {"4:1-4"}},
      {"rows of 1 mm: four apart", score(eight, {"C-3", "", "", "", "C-3"}), {}},
      {"not moved within four rows of the next strike",
       score(eight, {"C-3", "", "", "C-3", "", "", "", "C-3"}),
       {"5:1-4"}},
      {"moved five rows before the next strike",
       score(eight, {"C-3", "", "", "C-3", "", "", "", "", "C-3"}),
       {"5:1-4 fix 5:1-4= fix 6:1-1=C-3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(shown_repeats(c.score), c.warnings);
  }
}

// Each score has notes too close together, yet a warning is expected only if the score converts:
// any error, even one after the strikes, leaves none. TRANSPOSE,21 is such an error by itself,
// while TRANSPOSE,-20 is accepted and takes C-4, note 29, down to note 9.
TEST(RepeatCheck, ScoresWithoutARollHaveNone) {
  const struct {
    const char* what;
    std::string score;
    std::size_t warnings;
  } cases[] = {
      {"as made", score(four, {"C-3", "C-3"}), 1},
      {"an error", score(four, {"C-3", "C-3", "H-2"}), 0},
      {"no END", std::string(four) + "\nC-3\nC-3\n", 0},
      {"the header reads END", "END\nC-3\nC-3\nEND\n", 0},
      {"TRANSPOSE with no amount set", score(four, {"C-3", "C-3", "TRANSPOSE"}), 0},
      {"TRANSPOSE keeping its amount", score(four, {"TRANSPOSE,2", "C-3", "C-3", "TRANSPOSE"}), 1},
      {"TRANSPOSE,21", score(four, {"C-3", "C-3", "TRANSPOSE,21"}), 0},
      {"TRANSPOSE,-20", score(four, {"TRANSPOSE,-20", "C-4", "C-4"}), 1},
      {"lines after END are not read", score(four, {"C-3", "C-3", "END", "H-2"}), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(repeats_of(c.score).size(), c.warnings);
  }
}

TEST(RepeatCheck, AtMostAThousandWarnings) {
  // Every row a strike of C-3 one row after the last: one warning a row
  // after the first.
  const auto rows = [](std::size_t count) { return std::vector<std::string>(count, "C-3"); };
  std::vector<problem> found = repeats_of(score(four, rows(1001)));
  ASSERT_EQ(found.size(), 1000U);
  EXPECT_EQ(found.back().line, 1002);
  // One strike more goes over the limit. The extra entry is a summary rather than a warning of its
  // own: column 0, no fix, and the line of the first strike left out.
  found = repeats_of(score(four, rows(1002)));
  ASSERT_EQ(found.size(), 1001U);
  EXPECT_EQ(found[999].line, 1002);
  EXPECT_EQ(found.back().line, 1003);
  EXPECT_EQ(found.back().column, 0);
  EXPECT_TRUE(found.back().fix.empty());
  EXPECT_EQ(found.back().message,
            "1 more note sounds again too soon from here on; the comb needs 4 mm");
  found = repeats_of(score(four, rows(1004)));
  ASSERT_EQ(found.size(), 1001U);
  EXPECT_EQ(found.back().line, 1003);
  EXPECT_EQ(found.back().message,
            "3 more notes sound again too soon from here on; the comb needs 4 mm");
}

// The context is the vector passed along with this function in the problem_sink, so the lines are
// kept in the order the check reports them.
void gather(void* context, const problem& p) {
  auto* lines = static_cast<std::vector<std::string>*>(context);
  lines->push_back(std::string(p.code) + " " + std::to_string(p.line) + ":" +
                   std::to_string(p.column));
}

// The check hands the comb's warnings on in file order among its own.
TEST(RepeatCheck, InTheCheckInFileOrder) {
  const strip_profile usual;
  const struct {
    const char* what;
    std::string score;
    std::vector<std::string> problems;
  } cases[] = {
      {"before a warning later on its line",
       score(four, {"C-3", "C-3E-3E-3", ""}),
       {"repeat-too-soon 3:1", "note-twice 3:7"}},
      {"before a warning at its place",
       score(four, {"C-3", "E-3C-3C-3", ""}),
       {"repeat-too-soon 3:7", "note-twice 3:7"}},
      {"after a warning before it",
       score(four, {"C-3", "E-3E-3C-3", ""}),
       {"note-twice 3:4", "repeat-too-soon 3:7"}},
      {"before a later line's, and the rest at the end",
       score(four, {"C-3", "C-3", "E-3E-3", "", "G-3", "G-3"}),
       {"repeat-too-soon 3:1", "note-twice 4:4", "repeat-too-soon 7:1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both settings of the fast argument must give the same problems in the same order. The stream
    // is made anew for each, as the check before has read it.
    for (const bool fast : {true, false}) {
      std::vector<std::string> lines;
      std::FILE* file = stream_of(c.score);
      const check_result r = check_score(file, "s.txt", problem_sink{gather, &lines}, fast, &usual);
      std::fclose(file);
      EXPECT_EQ(lines, c.problems);
      // The expected problems are all warnings, so the count must include those of the comb.
      EXPECT_EQ(r.counts.warnings, static_cast<long>(c.problems.size()));
    }
  }
}

}  // namespace
