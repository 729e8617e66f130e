// Problems as records: the words with their place in front, the record the
// page reads, and a sink that only counts.
#include "diagnostics.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A problem whose range is empty, since the end column repeats the column. Its kind and fix stay
// as the record is constructed, and the tests below count on that kind being an error.
problem placed(long line, long column, long long byte, const std::string& message) {
  problem p;
  p.line = line;
  p.column = column;
  p.end_column = column;
  p.byte = byte;
  p.message = message;
  return p;
}

TEST(Diagnostics, ReadingWordsPutThePlaceFirst) {
  // The place is chosen by which fields are set: a line above 0 gives "line", with the column
  // added only when it is not 0. Without a line, a byte of 0 or more gives "damaged at byte", so
  // byte 0 is a real place and -1 means none.
  const struct {
    problem p;
    const char* words;
  } cases[] = {
      {placed(3, 7, -1, "not well-formed XML: expected >"),
       "line 3, column 7: not well-formed XML: expected >"},
      {placed(4, 0, -1, "a row has 5 characters"), "line 4: a row has 5 characters"},
      {placed(0, 0, 29, "the file ends inside an event"),
       "damaged at byte 29: the file ends inside an event"},
      {placed(0, 0, 0, "no MThd header"), "damaged at byte 0: no MThd header"},
      {placed(0, 0, -1, "larger than 256 MiB"), "larger than 256 MiB"},
  };
  for (const auto& c : cases) EXPECT_EQ(reading_words(c.p), c.words) << c.words;
}

TEST(Diagnostics, ARecordOfTabSeparatedFieldsWithTheTextsEscaped) {
  problem p = placed(2, 5, -1, "a\ttab, a \\ and a\nline feed");
  p.kind = severity::warning;
  // The fields are line, column, end column, byte, severity, message and reading words. A tab or
  // line feed inside a text would split the record, so both are escaped, and so is the backslash
  // that marks them.
  EXPECT_EQ(problem_record(p),
            "2\t5\t5\t-1\twarning\ta\\ttab, a \\\\ and a\\nline feed\t"
            "line 2, column 5: a\\ttab, a \\\\ and a\\nline feed");
  EXPECT_EQ(problem_record(placed(0, 0, 12, "cut")),
            "0\t0\t0\t12\terror\tcut\tdamaged at byte 12: cut");
}

void take(void* context, const problem& p) {
  static_cast<std::string*>(context)->append(p.message);
}

TEST(Diagnostics, ASinkTakesEachProblemAndCountOnlyCounts) {
  diagnostics counts;
  std::string taken;
  problem warning = placed(1, 1, -1, "w");
  warning.kind = severity::warning;
  report(&counts, problem_sink{take, &taken}, placed(1, 1, -1, "e"));
  report(&counts, problem_sink{take, &taken}, warning);
  // Counting does not depend on the sink: "x" adds the second error to |counts| but never reaches
  // |taken|, which holds just "e" and "w".
  report(&counts, count_only, placed(2, 1, -1, "x"));
  EXPECT_EQ(taken, "ew");
  EXPECT_EQ(counts.errors, 2);
  EXPECT_EQ(counts.warnings, 1);
}

}  // namespace
