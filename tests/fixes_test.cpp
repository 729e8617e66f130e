// A score's fixes made, from the end of each line.
#include "fixes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "byte_fixtures.h"
#include "check.h"
#include "strip_profile.h"

namespace {

TEST(Fixes, EditsMadeFromTheEndOfEachLine) {
  const struct {
    const char* what;
    std::string text;
    std::vector<edit> fixes;
    std::string fixed;
  } cases[] = {
      {"a letter and an insertion on one line",
       "T\nc2E-2\n",
       {{2, 1, 2, "C"}, {2, 2, 2, "-"}},
       "T\nC-2E-2\n"},
      {"blanks removed", "T\nC-2  E-2 \n", {{2, 4, 6, ""}, {2, 9, 10, ""}}, "T\nC-2E-2\n"},
      {"overlapping edits: the one further left is left out",
       "T\nabc\n",
       {{2, 1, 3, "x"}, {2, 2, 4, "y"}},
       "T\nay\n"},
      {"END added after a last line without a line end",
       "T\nC-2",
       {{0, 0, 0, "END"}},
       "T\nC-2\nEND\n"},
      {"END added in CR LF", "T\r\nC-2\r\n", {{0, 0, 0, "END"}}, "T\r\nC-2\r\nEND\r\n"},
      {"lone CR line ends", "T\rC-2\rEND\r", {{0, 0, 0, "lone CR"}}, "T\nC-2\nEND\n"},
      {"an edit past the line is left", "T\nC-2\n", {{2, 9, 10, "x"}}, "T\nC-2\n"},
  };
  // Working from the right keeps the columns still to come valid: in "C-2  E-2 " removing columns
  // 4 and 5 first would move the last blank from column 9 to 7.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(apply_fixes(c.text, c.fixes), c.fixed);
  }
}

// Every problem of |score| as one line, its fixes included, read by the fast
// path or the plain one.
std::string problems_of(const std::string& score, bool fast, std::vector<edit>* fixes = nullptr) {
  struct found {
    std::string lines;
    std::vector<edit>* fixes;
  } f{"", fixes};
  std::FILE* file = stream_of(score);
  check_score(file, "s.txt",
              problem_sink{[](void* context, const problem& p) {
                             auto* into = static_cast<found*>(context);
                             into->lines += std::to_string(p.line) + ":" +
                                            std::to_string(p.column) + " " + p.message + "\n";
                             if (into->fixes)
                               into->fixes->insert(into->fixes->end(), p.fix.begin(), p.fix.end());
                           },
                           &f},
              fast);
  std::fclose(file);
  return f.lines;
}

// The score as one round of the check's fixes leaves it.
std::string mended_once(const std::string& score) {
  std::vector<edit> fixes;
  problems_of(score, true, &fixes);
  return apply_fixes(score, fixes);
}

// The score with every fix made, round after round, as a check of a file
// of it offers them: what mend_text(), which checks the text in place, makes.
std::string mended_from_files(std::string score, const strip_profile& profile, long* made) {
  *made = 0;
  for (int round = 0; round < 16; ++round) {
    struct gathered {
      std::vector<edit> edits;
      long count = 0;
    } g;
    std::FILE* file = stream_of(score);
    check_score(file, "",
                problem_sink{[](void* context, const problem& p) {
                               auto* into = static_cast<gathered*>(context);
                               into->edits.insert(into->edits.end(), p.fix.begin(), p.fix.end());
                               if (!p.fix.empty()) ++into->count;
                             },
                             &g},
                true, &profile);
    std::fclose(file);
    const std::string next = apply_fixes(score, g.edits);
    if (g.edits.empty() || next == score) break;
    *made += g.count;
    score = next;
  }
  return score;
}

TEST(Fixes, TheTextMendedInPlaceAsFromAFile) {
  // Past two blocks of the usual build's 64 KiB, and so of every variant's,
  // whose problems are the same whatever the block.
  const std::size_t long_length = 2 * 65536 + 700;
  std::string long_text = "h\tbpm, 8\n";
  for (int i = 0; long_text.size() < long_length; ++i)
    long_text += i % 97 == 0   ? "E-2C-2E-2\n"
                 : i % 11 == 0 ? "C-2\nC-2\n"
                 : i % 13 == 0 ? "F#3\tbar 3\r\n"
                               : "C-2E-2G-2\n";
  const struct {
    const char* what;
    std::string score;
    long made;
  } cases[] = {
      {"empty", "", 1},
      {"no final line feed", "h\nC-2C-2\nend", 2},
      {"a NUL", std::string("h\nC-2\0D-2\nC-2C-2\nEND\n", 21), 1},
      {"CR LF", "h\r\nC-2C-2\r\nE#2\r\nEND.\r\n", 3},
      {"lone CRs", "h\rC-2\rEND\r", 1},
      {"notes too soon for the comb",
       "h\ttempo 100 bpm, 8 rows per beat\r\nC-2\r\nC-2D-2D-2\r\nEND", 1},
      {"longer than two blocks, notes twice", long_text + "END\n", 138},
      {"longer than two blocks, no END", long_text, 139},
  };
  const strip_profile usual;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    long from_files = 0;
    const std::string expected = mended_from_files(c.score, usual, &from_files);
    EXPECT_NE(expected, c.score);
    EXPECT_EQ(from_files, c.made);
    std::string text = c.score;
    long made = 0;
    mend_text(&text, usual, &made);
    EXPECT_EQ(text, expected);
    EXPECT_EQ(made, from_files);
  }
}

TEST(Fixes, TheCheckMendsWhatWasMeant) {
  const struct {
    const char* what;
    std::string score;
    std::string mended;
  } cases[] = {
      {"every repeat of a note removed, the first kept", "T\nC-2E-2C-2C-2E-2\nEND\n",
       "T\nC-2E-2\nEND\n"},
      {"a flat's sharp is the same note", "T\nAb2G#2\nEND\n", "T\nAb2\nEND\n"},
      {"xxx clears F#3, so it may come again", "T\nF#3xxxF#3\nEND\n", "T\nF#3xxxF#3\nEND\n"},
      {"xxx keeps G-3, so it sounds once", "T\nG-3xxxG-3\nEND\n", "T\nG-3xxx\nEND\n"},
      {"E# is F of its octave", "T\nE#2\nEND\n", "T\nF-2\nEND\n"},
      {"B# is C of the octave above", "T\nB#2\nEND\n", "T\nC-3\nEND\n"},
      {"Fb is E of its octave", "T\nFb2\nEND\n", "T\nE-2\nEND\n"},
      {"Cb is B of the octave below", "T\nCb3\nEND\n", "T\nB-2\nEND\n"},
      {"end mended, and no END added", "T\nC-2\nend\n", "T\nC-2\nEND\n"},
      {"END. mended", "T\nC-2\nEND.\n", "T\nC-2\nEND\n"},
      {"no END: one added", "T\nC-2\n", "T\nC-2\nEND\n"},
      {"end with notes after it: not the end, so left", "T\nend\nD-2\nEND\n", "T\nend\nD-2\nEND\n"},
      {"end with notes after it, and no END: END added at the end", "T\nend\nD-2\n",
       "T\nend\nD-2\nEND\n"},
      {"end before an empty line: left", "T\nend\n\n", "T\nend\n\nEND\n"},
      {"blanks not joined into a note twice", "T\nF-3 F-3\nEND\n", "T\nF-3 F-3\nEND\n"},
      {"blanks joined between two notes", "T\nF-3 G-3\nEND\n", "T\nF-3G-3\nEND\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(mended_once(c.score), c.mended);
  }
}

// The fast path leaves to the plain one each line that names a note twice
// (after any "xxx" that clears it), so both find the same: in a long run of
// usual lines too. "xxx" keeps G-3 to C-4, so naming one of them again is a
// repeat, and clears the rest.
TEST(Fixes, RepeatsFoundByBothPaths) {
  std::string run;
  for (int i = 0; i < 400; ++i) run += "C-2E-2G-2\n";
  const struct {
    const char* line;
    bool said;
  } cases[] = {
      {"C-2C-2", true},
      {"E-2G-2E-2", true},
      {"C-4xxxC-4", true},
      {"F#3xxxF#3", false},
      {"Ab2G#2", true},
      {"C-2E-2G-2", false},
      {"xxx", false},
      {"end", true},
      {"G-3xxxG-3", true},
      {"C-2xxxC-2", false},
      {"C-2C-2xxx", true},
      {"xxxC-2C-2", true},
      {"C-2D-2xxxD-2E-2", false},
      {"Db2xxxC#2", false},
      {"C#2xxxDb2Db2", true},
      {"B-3xxxxxxB-3", true},
      {"xxxxxx", false},
      {"G-3xxxF#3G-3", true},
  };
  for (const auto& c : cases) {
    const std::string line = c.line;
    SCOPED_TRACE(line);
    std::string score = "T\n";
    score += run;
    score += line;
    score += "\n";
    score += run;
    score += "END\nand words after it, which the fast path reads past\n";
    const std::string fast = problems_of(score, true);
    EXPECT_EQ(fast, problems_of(score, false));
    EXPECT_EQ(fast.find("402:") == 0, c.said) << fast;
  }
}

// Each kind of line the fast path reads token by token, or leaves to the
// plain path, in the middle of a long run of usual lines (and again after a
// run in CR LF): both paths find the same, and a line the fast path would
// take has nothing said of it.
TEST(Fixes, TokenLinesFoundByBothPaths) {
  const std::string many(40, 'r');
  const std::string chunk(1000, 'r');
  const std::string by_xxx = "C-2D-2E-2F-2G-2A-2B-2xxx";  // xxx clears them all
  const struct {
    std::string line;
    bool said;
    bool said_in_crlf_only = false;  // a CR before the CR LF cuts the line
  } cases[] = {
      {"C-2", false},
      {"xxx", false},
      {"C-2xxx", false},
      {"xxxC-2", false},
      {"xxxH-2", true},
      {"xxxEND", true},
      {"xxxxxxH-2", true},
      {"C-2xxxH-2", true},
      {"C-2xxxEND", true},
      {"H-2", true},
      {"H-2H-2", true},
      {"C-2H-2", true},
      {"H-2C-2", true},
      {"C-2H-2C-2", true},
      {"C-2C-2C-2C-2C-2", true},
      {"C-2E-2G-2C-2E-2G-2C-2E-2G-2", true},
      {"G-1C-4", false},
      {"C-4xxxC-4", true},
      {"C-2C#2D-2D#2E-2F-2F#2G-2G#2A-2A#2B-2", false},
      {"C-2C#2D-2D#2E-2F-2F#2G-2G#2A-2A#2B-2C-3", false},
      {"C-2C#2D-2D#2E-2F-2F#2G-2G#2A-2A#2B-2C-3D-3", false},
      {"C-2C#2D-2D#2E-2F-2F#2G-2G#2A-2A#2B-2C-3C-2", true},
      {"C-2C#2D-2D#2E-2F-2F#2G-2G#2A-2A#2B-2C-3xxxC-2", false},
      {"C-2C#2D-2D#2E-2F-2F#2G-2G#2A-2A#2B-2C-3xxxH-2", true},
      {by_xxx + by_xxx + by_xxx + by_xxx + by_xxx + "C-2D-2", false},    // 42 tokens
      {by_xxx + by_xxx + by_xxx + by_xxx + by_xxx + "C-2D-2E", true},    // 127 characters
      {by_xxx + by_xxx + by_xxx + by_xxx + by_xxx + "C-2D-2E-2", true},  // past 127
      {"C-2 ", true},
      {"C-2E-", true},
      {"C-2\tmelody", false},
      {"C-2H-2\tmelody", true},
      {"C-2C-2\tmelody", true},
      {"xxx\tmelody", false},
      {"\tmelody", false},
      {"\t", false},
      {"\tC-2 is a note", true},
      {"\tC-", false},
      {"\t" + many, false},
      {"C-2\t" + many, false},
      {"C-2\t" + chunk, true},
      {"C-2\t" + std::string(993, 'r'), false, true},  // its line feed the 998th character
      {"C-2\t" + std::string(994, 'r'), true},         // and the 999th
      {"C-2\t\xc3\xa9t\xc3\xa9", false},
      {"C-2\xc3\xa9", true},
      {"C-2\rE-2", true},
      {"C-2\r", false, true},
      {"C-2E-2\r", false, true},
      {std::string("C-2\0E-2", 7), true},
      {"TRANSPOSE,5", false},
      {"TRANSPOSE,-12", false},
      {"TRANSPOSE,+3", false},
      {"TRANSPOSE,20", false},   // the notes after it above C-4
      {"TRANSPOSE,-20", false},  // and below G-1
      {"TRANSPOSE,21", true},
      {"TRANSPOSE 5", true},
      {"TRANSPOSE,5\tup", false},
      {"TRANSPOSE", true},
      {"transpose,5", true},
      {"END", false},
      {"end", true},
      {"", false},
  };
  std::string run;
  for (int i = 0; i < 400; ++i) run += "C-2E-2G-2\n";
  std::string crlf_run;
  for (int i = 0; i < 400; ++i) crlf_run += "C-2E-2G-2\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    for (const bool crlf : {false, true}) {
      std::string score = "T\n";
      score += crlf ? crlf_run : run;
      score += c.line;
      score += crlf ? "\r\n" : "\n";
      score += crlf ? crlf_run : run;
      score += crlf ? "END\r\n" : "END\n";
      const std::string fast = problems_of(score, true);
      EXPECT_EQ(fast, problems_of(score, false)) << (crlf ? "CR LF" : "LF");
      EXPECT_EQ(fast.find("402:") == 0, c.said || (crlf && c.said_in_crlf_only)) << fast;
    }
  }
}

// The note at the end of a check counts the notes of the lines the fast
// path took as well: G-1 in a long run leaves no TRANSPOSE that brings C#4
// in, and A-1 one or two semitones down.
TEST(Fixes, TheNoteAtTheEndCountsTheFastPathsLines) {
  const struct {
    const char* usual;
    const char* said;
  } cases[] = {
      {"G-1B-2\n", "2:0 the notes run from G-1 to C#4, more than the 30 notes"},
      {"A-1B-2\n",
       "2:0 a line TRANSPOSE,-1 after the header would bring every note within G-1 "
       "to C-4 (any amount from -2 to -1 does)"},
      {"A-1xxxC-4\n", "2:0 a line TRANSPOSE,-1 after the header"},
      {"C-4xxx\tthe top note\n", "2:0 a line TRANSPOSE,-1 after the header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.usual);
    std::string score = "T\n";
    for (int i = 0; i < 400; ++i) score += c.usual;
    score += "C#4\n";
    for (int i = 0; i < 400; ++i) score += c.usual;
    score += "END\n";
    const std::string fast = problems_of(score, true);
    EXPECT_EQ(fast, problems_of(score, false));
    EXPECT_NE(fast.find(c.said), std::string::npos) << fast;
  }
}

}  // namespace
