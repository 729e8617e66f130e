// The lines of a score as the conversion reads them: kinds, places, rows,
// the TRANSPOSE in force and remarks, and rows held against the roll the
// conversion writes.
#include "score_walker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "byte_fixtures.h"
#include "conversion.h"

namespace {

using namespace std::string_literals;

// Each line of |score| as "KIND LINE.COLUMN [rROW] [aAMOUNT] [!] 'TEXT' [REMARK]",
// the kind one of H(eader), N(otes), T(RANSPOSE), E(ND), A(fter END), "!"
// on a TRANSPOSE the conversion stops at; the lines joined by " | ".
std::string walked(const std::string& score, long* rows = nullptr) {
  std::FILE* in = stream_of(score);
  const std::unique_ptr<score_walker> w(new score_walker);
  start_walk(w.get(), in);
  std::string out;
  walked_line l;
  long before_end = 0;
  bool stopped = false;  // where the conversion stops
  while (walk_line(w.get(), &l)) {
    if (!out.empty()) out += " | ";
    out += "HNTEA"[static_cast<int>(l.kind)];
    out += " " + std::to_string(l.line) + "." + std::to_string(l.column);
    if (l.row >= 0) out += " r" + std::to_string(l.row);
    if (l.amount != 0) out += " a" + std::to_string(l.amount);
    if (l.bad_transpose) out += " !";
    out += " '" + std::string(l.text) + "'";
    if (l.remark_length > 0) out += " [" + std::string(l.remark, l.remark_length) + "]";
    EXPECT_EQ(l.row >= 0, l.kind == walked_kind::notes);
    if (l.kind == walked_kind::notes && !stopped) {
      char line[line_size + 2] = {};
      std::strcpy(line, l.text);
      char row[row_length];
      char written[token_length + 1];
      if (apply_note_line(line, l.amount, row, written) >= 0)
        stopped = true;
      else
        before_end = l.row + 1;
    }
    if (l.bad_transpose || l.kind == walked_kind::end) stopped = true;
  }
  EXPECT_FALSE(w->reader.failed);
  std::fclose(in);
  if (rows) *rows = before_end;
  return out;
}

// The rows of the roll that the conversion writes of |score|, as far as it goes.
long rows_converted(const std::string& score) {
  const std::unique_ptr<conversion> c(new conversion);
  std::FILE* source = stream_of(score);
  std::FILE* roll = std::tmpfile();
  const bool converted = convert(c.get(), source, roll);
  const std::string bytes = text_of(roll);
  std::fclose(source);
  std::fclose(roll);
  // The tag, the header and the empty row, then the rows and END.
  const long lines = static_cast<long>(std::count(bytes.begin(), bytes.end(), '\n'));
  return lines - 3 - (converted ? 1 : 0);
}

TEST(ScoreWalker, LinesAsTheConversionReadsThem) {
  const std::string x993(993, 'x');
  const std::string x994(994, 'x');
  const struct {
    std::string score;
    std::string lines;
  } cases[] = {
      {"", ""},
      {"T\nC-2\nEND\n", "H 1.1 'T' | N 2.1 r0 'C-2' | E 3.1 'END'"},
      {"T\nC-2\nEND", "H 1.1 'T' | N 2.1 r0 'C-2' | E 3.1 'END'"},
      {"T\nC-2", "H 1.1 'T' | N 2.1 r0 'C-2'"},
      {"T\n\n\nEND\n", "H 1.1 'T' | N 2.1 r0 '' | N 3.1 r1 '' | E 4.1 'END'"},
      // CR LF: the CR ends the text, and no remark's words.
      {"T\r\nC-2\tbar 1\r\n\r\nEND\r\n",
       "H 1.1 'T' | N 2.1 r0 'C-2' [bar 1] | N 3.1 r1 '' | E 4.1 'END'"},
      // A lone CR ends the text, not the line; a tab after it starts a remark.
      {"T\nC-2\rD-2\nC-2\r\tx y\nEND\n",
       "H 1.1 'T' | N 2.1 r0 'C-2' | N 3.1 r1 'C-2' [x y] | E 4.1 'END'"},
      {"T\nC-2\0D-2\tz\nEND\n"s, "H 1.1 'T' | N 2.1 r0 'C-2' [z] | E 3.1 'END'"},
      // Remarks: what follows the first tab, tabs and all.
      {"Song\tby me\n\tla\nC-2\ttempo 60\tbpm\nEND\tdone\n",
       "H 1.1 'Song' [by me] | N 2.1 r0 '' [la] | N 3.1 r1 'C-2' [tempo 60\tbpm] | "
       "E 4.1 'END' [done]"},
      {"T\nEND \nEND\n", "H 1.1 'T' | N 2.1 r0 'END ' | E 3.1 'END'"},
      // 997 characters and the line feed are one line; from 998 on the
      // rest is a line of its own, and so a row.
      {"T\nC-2\t" + x993 + "\nD-2\n", "H 1.1 'T' | N 2.1 r0 'C-2' [" + x993 + "] | N 3.1 r1 'D-2'"},
      {"T\nC-2\t" + x994 + "\nD-2\n",
       "H 1.1 'T' | N 2.1 r0 'C-2' [" + x994 + "] | N 2.999 r1 '' | N 3.1 r2 'D-2'"},
      {"T\nC-2\t" + x994 + "x\nD-2\n",
       "H 1.1 'T' | N 2.1 r0 'C-2' [" + x994 + "] | N 2.999 r1 'x' | N 3.1 r2 'D-2'"},
      {"T\nC-2\t" + x994 + "C-2\nE-2\ttempo 60 bpm\nEND\n",
       "H 1.1 'T' | N 2.1 r0 'C-2' [" + x994 +
           "] | N 2.999 r1 'C-2' | N 3.1 r2 'E-2' [tempo 60 bpm] | "
           "E 4.1 'END'"},
      // A CR LF split by the chunk: the CR is the 998th character.
      {"T\nC-2\t" + x993 + "\r\nD-2\n",
       "H 1.1 'T' | N 2.1 r0 'C-2' [" + x993 + "\r] | N 2.999 r1 '' | N 3.1 r2 'D-2'"},
      // A header past 998 characters: its rest is the first row.
      {"T\t" + x994 + "xx" + "C-2\nEND\n",
       "H 1.1 'T' [" + x994 + "xx] | N 1.999 r0 'C-2' | E 2.1 'END'"},
      // Text past 127 characters is dropped; a tab in it still starts the remark.
      {"T\n" + std::string(130, ' ') + "\tla\n",
       "H 1.1 'T' | N 2.1 r0 '" + std::string(127, ' ') + "' [la]"},
      {"T\nTRANSPOSE,2\nC-2\nTRANSPOSE,30\nD-2\nTRANSPOSE\nTRANSPOSE,-3\tdown\nE-2\nEND\n",
       "H 1.1 'T' | T 2.1 a2 'TRANSPOSE,2' | N 3.1 r0 a2 'C-2' | T 4.1 a2 ! 'TRANSPOSE,30' | "
       "N 5.1 r1 a2 'D-2' | T 6.1 a2 'TRANSPOSE' | T 7.1 a-3 'TRANSPOSE,-3' [down] | "
       "N 8.1 r2 a-3 'E-2' | E 9.1 a-3 'END'"},
      {"T\nTRANSPOSE\nTRANSPOSE,0\nTRANSPOSEX\nC-2\n",
       "H 1.1 'T' | T 2.1 ! 'TRANSPOSE' | T 3.1 ! 'TRANSPOSE,0' | T 4.1 ! 'TRANSPOSEX' | "
       "N 5.1 r0 'C-2'"},
      {"T\nTRANSPOSE,20\nTRANSPOSE,21\nTRANSPOSE,-20\nTRANSPOSE,-21\n",
       "H 1.1 'T' | T 2.1 a20 'TRANSPOSE,20' | T 3.1 a20 ! 'TRANSPOSE,21' | "
       "T 4.1 a-20 'TRANSPOSE,-20' | T 5.1 a-20 ! 'TRANSPOSE,-21'"},
      {"T\nEND\nC-2\nTRANSPOSE,2\nEND\n",
       "H 1.1 'T' | E 2.1 'END' | A 3.1 'C-2' | A 4.1 'TRANSPOSE,2' | A 5.1 'END'"},
      {"END\nC-2\n", "H 1.1 'END' | A 2.1 'C-2'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.score.substr(0, 60));
    long rows = 0;
    EXPECT_EQ(walked(c.score, &rows), c.lines);
    // The rows before END, a TRANSPOSE out of range or an unknown token are
    // the ones the conversion writes.
    EXPECT_EQ(rows, rows_converted(c.score));
  }
}

TEST(ScoreWalker, StartsWhereTheStreamIs) {
  // A walk of a stream read before from its place, the header first.
  std::FILE* in = stream_of("skip\nT\nC-2\n");
  ASSERT_EQ(std::fgetc(in), 's');
  char rest[8];
  ASSERT_NE(std::fgets(rest, sizeof rest, in), nullptr);
  const std::unique_ptr<score_walker> w(new score_walker);
  start_walk(w.get(), in);
  walked_line l;
  ASSERT_TRUE(walk_line(w.get(), &l));
  EXPECT_EQ(l.kind, walked_kind::header);
  EXPECT_STREQ(l.text, "T");
  ASSERT_TRUE(walk_line(w.get(), &l));
  EXPECT_EQ(l.row, 0);
  EXPECT_FALSE(walk_line(w.get(), &l));
  EXPECT_FALSE(walk_line(w.get(), &l));
  std::fclose(in);
}

}  // namespace
