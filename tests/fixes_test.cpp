// A score's fixes made, from the end of each line.
#include "fixes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "byte_fixtures.h"
#include "check.h"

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

}  // namespace
