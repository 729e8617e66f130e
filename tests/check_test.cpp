// The check's problems, each by its code, place, severity and fix: one case
// or more for every code it gives, and the limits (the 127 characters a line
// keeps, the 998 taken at a time, the 30 notes from G-1 to C-4, the
// TRANSPOSE amounts from -20 to 20) met on both sides. The fast path and
// the plain one must find the very same.
#include "check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "byte_fixtures.h"
#include "strip_profile.h"

namespace {

// A problem as "code L:C-E severity", each edit of its fix after it as
// " fix L:C-E=TEXT".
std::string shown_problem(const problem& p) {
  std::string s = std::string(p.code) + " " + std::to_string(p.line) + ":" +
                  std::to_string(p.column) + "-" + std::to_string(p.end_column) + " " +
                  severity_word(p.kind);
  for (const edit& e : p.fix)
    s += " fix " + std::to_string(e.line) + ":" + std::to_string(e.column) + "-" +
         std::to_string(e.end_column) + "=" + e.text;
  return s;
}

struct found {
  std::vector<std::string> lines;
  std::vector<std::string> messages;
  std::vector<std::string> sources;  // the text shown under each, from its column
};

void take(void* context, const problem& p) {
  auto* f = static_cast<found*>(context);
  f->lines.push_back(shown_problem(p));
  f->messages.push_back(p.message);
  f->sources.push_back(p.source + "@" + std::to_string(p.source_column));
}

found check_of(const std::string& score, bool fast, check_result* result = nullptr,
               const strip_profile* profile = nullptr) {
  found f;
  std::FILE* file = stream_of(score);
  const check_result r = check_score(file, "s.txt", problem_sink{take, &f}, fast, profile);
  std::fclose(file);
  if (result) *result = r;
  return f;
}

// The same, of the bytes held in memory: exactly the score's, with nothing
// after them to read by mistake.
found check_of_bytes(const std::string& score, bool fast, check_result* result = nullptr,
                     const strip_profile* profile = nullptr) {
  found f;
  const std::vector<char> bytes(score.begin(), score.end());
  const check_result r =
      check_score_bytes(bytes.data(), bytes.size(), "s.txt", problem_sink{take, &f}, fast, profile);
  if (result) *result = r;
  return f;
}

// |count| copies of |piece|.
std::string times(const std::string& piece, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += piece;
  return s;
}

// A header, then lines of chords, pairs of notes and notes with a remark and
// CR LF, until the text is |size| bytes or just past it.
std::string mixed_lines(std::size_t size) {
  std::string s = "h\tbpm, 8\n";
  for (int i = 0; s.size() < size; ++i)
    s += i % 11 == 0 ? "C-2\nC-2\n" : i % 13 == 0 ? "F#3\tbar 3\r\n" : "C-2E-2G-2\n";
  return s;
}

struct check_case {
  const char* what;
  std::string score;
  std::vector<std::string> problems;
};

void expect_cases(const std::vector<check_case>& cases) {
  for (const check_case& c : cases) {
    SCOPED_TRACE(c.what);
    const found fast = check_of(c.score, true);
    EXPECT_EQ(fast.lines, c.problems);
    const found plain = check_of(c.score, false);
    const found bytes = check_of_bytes(c.score, true);
    EXPECT_EQ(plain.lines, fast.lines) << "the plain path differs";
    EXPECT_EQ(bytes.lines, fast.lines) << "the bytes in memory differ";
    EXPECT_EQ(plain.sources, fast.sources) << "the plain path shows other text";
    EXPECT_EQ(bytes.sources, fast.sources) << "the bytes in memory show other text";
  }
}

TEST(Check, CleanScoresHaveNoProblem) {
  expect_cases({
      {"notes at both ends of the range", "h\nG-1C-4\nEND\n", {}},
      {"flats, xxx, a remark and a rest", "h\nBb2xxxC-3\tremark\n\nEND\n", {}},
      {"CR LF line ends", "h\r\nC-2\r\nEND\r\n", {}},
      {"TRANSPOSE at both limits", "h\nTRANSPOSE,20\nG-1\nTRANSPOSE,-20\nC-4\nEND\n", {}},
      {"xxx clears C-2, which may come again", "h\nC-2xxxC-2\nEND\n", {}},
  });
}

// Only END itself ends the score: a line one letter away from it is a
// token that names no note, and the check goes on past it. (Twenty lines
// before it and after it, so that the fast path reads it.)
TEST(Check, LinesOneLetterFromEnd) {
  const std::string before = "h\n" + times("C-2\n", 20);
  const std::string after = times("C-3\n", 20) + "END\n";
  expect_cases({
      {"END, and a line after it", before + "END\n" + after, {"text-after-end 23:1-1 warning"}},
      {"its first letter changed", before + "XND\n" + after, {"not-a-note 22:1-4 error"}},
      {"its second", before + "EXD\n" + after, {"not-a-note 22:1-4 error"}},
      {"its third", before + "ENX\n" + after, {"not-a-note 22:1-4 error"}},
      {"and the score goes on to its end",
       before + "EXD\nC-2c-2\n" + after,
       {"not-a-note 22:1-4 error", "lower-case-letter 23:4-7 error"}},
  });
}

TEST(Check, TokensThatAreNoNotes) {
  expect_cases({
      {"lower-case letter, mended", "h\nc-2\nEND\n", {"lower-case-letter 2:1-4 error fix 2:1-2=C"}},
      {"lower-case a, the first letter",
       "h\na#2\nEND\n",
       {"lower-case-letter 2:1-4 error fix 2:1-2=A"}},
      {"lower-case g, the last letter",
       "h\ng-2\nEND\n",
       {"lower-case-letter 2:1-4 error fix 2:1-2=G"}},
      {"lower-case h is past the letters", "h\nh-2\nEND\n", {"not-a-note 2:1-4 error"}},
      {"lower-case letter whose mending names a note twice: no fix",
       "h\nC-2c-2\nEND\n",
       {"lower-case-letter 2:4-7 error"}},
      {"missing dash, mended", "h\nC2E-2\nEND\n", {"missing-dash 2:1-4 error fix 2:2-2=-"}},
      {"short token of a letter and digit, mended",
       "h\nE-2C2\nEND\n",
       {"short-token 2:4-6 error fix 2:5-5=-"}},
      {"short token whose mending names a note twice: no fix",
       "h\nC-2C2\nEND\n",
       {"short-token 2:4-6 error"}},
      {"short token of one character, no fix", "h\nC-2C\nEND\n", {"short-token 2:4-5 error"}},
      {"one trailing blank", "h\nC-2 \nEND\n", {"trailing-blank 2:4-5 error fix 2:4-5="}},
      {"two trailing blanks", "h\nC-2  \nEND\n", {"trailing-blank 2:4-6 error fix 2:4-6="}},
      {"a blank between notes, removed",
       "h\nC-2 E-2\nEND\n",
       {"blank-in-notes 2:4-7 error fix 2:4-5="}},
      {"two blanks between notes, both removed",
       "h\nC-2  E-2\nEND\n",
       {"blank-in-notes 2:4-7 error fix 2:4-6="}},
      {"a blank inside a token: no fix", "h\nC- 2\nEND\n", {"blank-in-notes 2:1-4 error"}},
      {"removing the blank would name a note twice: no fix",
       "h\nF-3 F-3\nEND\n",
       {"blank-in-notes 2:4-7 error"}},
      {"no octave", "h\nC-x\nEND\n", {"no-octave 2:1-4 error"}},
      {"letter past G", "h\nH-2\nEND\n", {"bad-letter 2:1-4 error"}},
      {"Z, the last letter", "h\nZ#2\nEND\n", {"bad-letter 2:1-4 error"}},
      {"T is left to TRANSPOSE", "h\nT-2\nEND\n", {"not-a-note 2:1-4 error"}},
      {"E#", "h\nE#2\nEND\n", {"no-such-name 2:1-4 error fix 2:1-4=F-2"}},
      {"B# goes up an octave", "h\nB#2\nEND\n", {"no-such-name 2:1-4 error fix 2:1-4=C-3"}},
      {"Fb", "h\nFb2\nEND\n", {"no-such-name 2:1-4 error fix 2:1-4=E-2"}},
      {"Cb goes down an octave", "h\nCb3\nEND\n", {"no-such-name 2:1-4 error fix 2:1-4=B-2"}},
      {"B#9 has no octave above", "h\nB#9\nEND\n", {"not-a-note 2:1-4 error"}},
      {"B#8 has", "h\nB#8\nEND\n", {"no-such-name 2:1-4 error fix 2:1-4=C-9"}},
      {"Cb0 has no octave below", "h\nCb0\nEND\n", {"not-a-note 2:1-4 error"}},
      {"Cb1 has", "h\nCb1\nEND\n", {"no-such-name 2:1-4 error fix 2:1-4=B-0"}},
      {"words after notes: a tab added",
       "h\nC-2hello\nEND\n",
       {"remark-without-tab 2:4-7 error fix 2:4-4=\t"}},
      {"words alone: nothing to put a tab before",
       "h\nhello\nEND\n",
       {"remark-without-tab 2:1-4 error"}},
      {"a flat letter pair is no remark", "h\nC-2Bb\nEND\n", {"short-token 2:4-6 error"}},
      {"the error named on each line",
       "h\nH-2\nC-2\nH-2\nEND\n",
       {"bad-letter 2:1-4 error", "bad-letter 4:1-4 error"}},
  });
}

TEST(Check, TheRangeAndTheSuggestedTranspose) {
  expect_cases({
      {"one below G-1",
       "h\nF#1\nEND\n",
       {"out-of-range 2:1-4 error", "transpose-suggestion 2:0-0 note"}},
      {"one above C-4",
       "h\nC#4\nEND\n",
       {"out-of-range 2:1-4 error", "transpose-suggestion 2:0-0 note"}},
      {"out of range once transposed", "h\nTRANSPOSE,1\nC-4\nEND\n", {"out-of-range 3:1-4 error"}},
      {"in range once transposed", "h\nTRANSPOSE,-1\nC#4\nEND\n", {}},
      {"a flat named by its sharp",
       "h\nGb1\nEND\n",
       {"out-of-range 2:1-4 error", "transpose-suggestion 2:0-0 note"}},
      {"shifted past every octave",
       "h\nTRANSPOSE,20\nC-9\nEND\n",
       {"no-note-transposed 3:1-4 error"}},
      {"31 notes: no TRANSPOSE brings them in",
       "h\nG-1C#4\nEND\n",
       {"out-of-range 2:4-7 error", "range-too-wide 2:0-0 note"}},
      {"31 notes from below",
       "h\nF#1C-4\nEND\n",
       {"out-of-range 2:1-4 error", "range-too-wide 2:0-0 note"}},
      {"30 notes: one TRANSPOSE",
       "h\nG#1C#4\nEND\n",
       {"out-of-range 2:4-7 error", "transpose-suggestion 2:0-0 note"}},
      {"another error: no suggestion",
       "h\nC#4\nH-2\nEND\n",
       {"out-of-range 2:1-4 error", "bad-letter 3:1-4 error"}},
      {"20 semitones up is the most",
       "h\nG#5\nEND\n",
       {"out-of-range 2:1-4 error", "transpose-suggestion 2:0-0 note"}},
      {"21 semitones up is too many",
       "h\nA-5\nEND\n",
       {"out-of-range 2:1-4 error", "range-too-wide 2:0-0 note"}},
  });
  // The words of the suggestion: the amount nearest 0 and the span.
  const struct {
    std::string score;
    std::string note;
  } notes[] = {
      {"h\nF#1\nEND\n",
       "a line TRANSPOSE,1 after the header would bring every note within G-1 to C-4 "
       "(any amount from 1 to 20 does)"},
      {"h\nC#4\nEND\n",
       "a line TRANSPOSE,-1 after the header would bring every note within G-1 to C-4 "
       "(any amount from -20 to -1 does)"},
      {"h\nG#1C#4\nEND\n",
       "a line TRANSPOSE,-1 after the header would bring every note within G-1 to C-4"},
      {"h\nA-1C#4\nEND\n",
       "a line TRANSPOSE,-1 after the header would bring every note within G-1 to C-4 "
       "(any amount from -2 to -1 does)"},
      {"h\nG#5\nEND\n",
       "a line TRANSPOSE,-20 after the header would bring every note within G-1 to C-4"},
      {"h\nG-1C#4\nEND\n",
       "the notes run from G-1 to C#4, more than the 30 notes from G-1 to C-4: no single "
       "TRANSPOSE brings them all in"},
      // A-3 on lines the fast path takes bounds the amounts as well.
      {"h\nA-3\nA-3\nA-3\nA-3\nF#1\nEND\n",
       "a line TRANSPOSE,1 after the header would bring every note within G-1 to C-4 "
       "(any amount from 1 to 3 does)"},
  };
  for (const auto& n : notes) {
    SCOPED_TRACE(n.score);
    const found f = check_of(n.score, true);
    ASSERT_FALSE(f.messages.empty());
    EXPECT_EQ(f.messages.back(), n.note);
    EXPECT_EQ(check_of(n.score, false).messages.back(), n.note);
  }
}

TEST(Check, TransposeLines) {
  expect_cases({
      {"21 is too far", "h\nTRANSPOSE,21\nEND\n", {"transpose-amount 2:1-13 error"}},
      {"-21 is too far", "h\nTRANSPOSE,-21\nEND\n", {"transpose-amount 2:1-14 error"}},
      {"0 is no amount", "h\nTRANSPOSE,0\nEND\n", {"transpose-amount 2:1-12 error"}},
      {"no amount set yet", "h\nTRANSPOSE\nEND\n", {"transpose-unset 2:1-10 error"}},
      {"no comma, the amount unset",
       "h\nTRANSPOSE -5\nEND\n",
       {"transpose-unset 2:1-13 error fix 2:10-11=,"}},
      {"no number: the amount kept",
       "h\nTRANSPOSE,2\nTRANSPOSE\nEND\n",
       {"transpose-kept 3:1-10 warning"}},
      {"no comma: the amount kept",
       "h\nTRANSPOSE,2\nTRANSPOSE 3\nEND\n",
       {"transpose-kept 3:1-12 warning fix 3:10-11=,"}},
      {"not in capitals",
       "h\ntranspose,3\nEND\n",
       {"transpose-case 2:1-10 error fix 2:1-11=TRANSPOSE,"}},
      {"not in capitals, no comma",
       "h\nTranspose 3\nEND\n",
       {"transpose-case 2:1-10 error fix 2:1-11=TRANSPOSE,"}},
      {"a bad amount leaves the one before",
       "h\nTRANSPOSE,1\nTRANSPOSE,30\nC-4\nEND\n",
       {"transpose-amount 3:1-13 error", "out-of-range 4:1-4 error"}},
  });
  const found f = check_of("h\nTRANSPOSE,21\nEND\n", true);
  ASSERT_EQ(f.messages.size(), 1U);
  EXPECT_EQ(f.messages[0], "invalid transpose amount 21: it must be from -20 to 20, and not 0");
}

TEST(Check, NotesNamedTwice) {
  expect_cases({
      {"twice", "h\nC-2C-2\nEND\n", {"note-twice 2:4-7 warning fix 2:4-7="}},
      {"three times: one warning, both removed",
       "h\nC-2C-2C-2\nEND\n",
       {"note-twice 2:4-7 warning fix 2:4-7= fix 2:7-10="}},
      {"a flat and its sharp", "h\nC#2Db2\nEND\n", {"note-twice 2:4-7 warning fix 2:4-7="}},
      {"two notes each twice",
       "h\nC-2E-2C-2E-2\nEND\n",
       {"note-twice 2:7-10 warning fix 2:7-10=", "note-twice 2:10-13 warning fix 2:10-13="}},
      {"the same note once transposed",
       "h\nTRANSPOSE,1\nC#2Db2\nEND\n",
       {"note-twice 3:4-7 warning fix 3:4-7="}},
  });
}

TEST(Check, TheEndOfTheScore) {
  expect_cases({
      {"no END", "h\nC-2\n", {"no-end 2:0-0 error fix 0:0-0=END"}},
      {"no END, no last line feed", "h\nC-2", {"no-end 2:0-0 error fix 0:0-0=END"}},
      {"a header alone", "h\n", {"no-end 1:0-0 error fix 0:0-0=END"}},
      // With blocks of 100 bytes, the fast path reads this one's last line.
      {"no END after lines the fast path reads",
       mixed_lines(275),
       {"no-end 31:0-0 error fix 0:0-0=END"}},
      {"end as the last line: mended, and no END added",
       "h\nC-2\nend\n",
       {"end-spelling 3:1-4 error fix 3:1-4=END", "no-end 3:0-0 error"}},
      {"END. as the last line",
       "h\nEND.\n",
       {"end-spelling 2:1-5 error fix 2:1-5=END", "no-end 2:0-0 error"}},
      {"end with more after it: not mended", "h\nend\nC-2\nEND\n", {"end-spelling 2:1-4 error"}},
      {"text after END, once", "h\nEND\nC-2\nmore\n", {"text-after-end 3:1-1 warning"}},
      {"an empty line after END", "h\nEND\n\n", {"text-after-end 3:1-1 warning"}},
      {"the header reads END", "END\n", {"end-in-header 1:1-1 warning"}},
      {"the header reads END, with more",
       "END\nC-2\n",
       {"end-in-header 1:1-1 warning", "text-after-end 2:1-1 warning"}},
      {"notes in the header", "C-2E-2\nEND\n", {"notes-in-header 1:1-1 warning"}},
      {"a header that is not all notes", "C-2E\nEND\n", {}},
  });
}

TEST(Check, HowTheLinesAreRead) {
  const std::string notes42 = times("xxx", 42);  // 126 characters
  // 998 characters are taken at a time, the line feed among them.
  const std::string remark997 = "C-2\t" + std::string(993, 'a');
  const std::string remark998 = remark997 + "a";
  expect_cases({
      {"byte order mark", "\xEF\xBB\xBFh\nEND\n", {"byte-order-mark 1:1-4 warning fix 1:1-4="}},
      {"lone CR line ends",
       "h\rC-2\rEND\r",
       {"lone-cr 1:2-3 warning fix 0:0-0=lone CR", "no-end 1:0-0 error"}},
      {"a CR inside a line", "h\nC-2\rE-2\nEND\n", {"line-cut 2:4-4 warning"}},
      {"a NUL inside a line", std::string("h\nC-2\0E-2\nEND\n", 14), {"line-cut 2:4-4 warning"}},
      {"a note after a tab", "h\n\tC-2\nEND\n", {"note-in-remark 2:1-1 warning"}},
      {"a note and more after a tab", "h\n\tC-2 x\nEND\n", {"note-in-remark 2:1-1 warning"}},
      {"a note after notes and a tab", "h\nC-2\tE-2\nEND\n", {}},
      {"no note after a tab", "h\n\tH-2\nEND\n", {}},
      {"less than a note after a tab", "h\n\tC-\nEND\n", {}},
      {"126 characters", "h\n" + notes42 + "\nEND\n", {}},
      {"127 characters: the last token cut short",
       "h\n" + notes42 + "x\nEND\n",
       {"short-token 2:127-128 error"}},
      {"128 characters: the rest not read",
       "h\n" + notes42 + "xx\nEND\n",
       {"text-past-127 2:128-128 warning", "short-token 2:127-128 error"}},
      {"997 characters and the line feed", "h\n" + remark997 + "\nEND\n", {}},
      {"998 characters: the line feed a line of its own",
       "h\n" + remark998 + "\nEND\n",
       {"line-over-998 2:999-999 warning"}},
      {"999 characters: the rest a line of its own",
       "h\n" + remark998 + "C\nEND\n",
       {"line-over-998 2:999-999 warning", "short-token 2:999-1000 error"}},
      {"past 998 characters no fix is offered",
       "h\n" + remark998 + "c-2\nEND\n",
       {"line-over-998 2:999-999 warning", "lower-case-letter 2:999-1002 error"}},
  });
}

// Empty lines are rests, among notes and in runs, with either line end, and
// with notes enough after them for the fast path to read them: a mistake
// after them is named by its own line.
TEST(Check, EmptyLinesAreRests) {
  const std::string lf_tail = times("C-3\n", 60) + "END\n";
  const std::string crlf_tail = times("C-3\r\n", 60) + "END\r\n";
  expect_cases({
      {"among notes, LF", "h\n" + times("C-2\n\n", 40) + lf_tail, {}},
      {"among notes, CR LF", "h\r\n" + times("C-2\r\n\r\n", 40) + crlf_tail, {}},
      {"sixty, then no note, LF",
       "h\nC-2\n" + times("\n", 60) + "H-2\n" + times("\n", 60) + lf_tail,
       {"bad-letter 63:1-4 error"}},
      {"sixty, then no note, CR LF",
       "h\r\nC-2\r\n" + times("\r\n", 60) + "H-2\r\n" + times("\r\n", 60) + crlf_tail,
       {"bad-letter 63:1-4 error"}},
      {"LF among CR LF, then no note",
       "h\r\n" + times("C-2\r\n\n\r\n", 20) + "H-2\r\n" + times("\r\n", 60) + crlf_tail,
       {"bad-letter 62:1-4 error"}},
      {"a line cut by a CR at its start, among CR LF",
       "h\r\nC-2\r\n" + times("\r\n", 20) + "\rC-2\r\n" + crlf_tail,
       {"line-cut 23:1-1 warning"}},
      {"sixty, then a note named twice",
       "h\nC-2\n" + times("\n", 60) + "C-2C-2\n" + times("\n", 60) + lf_tail,
       {"note-twice 63:4-7 warning fix 63:4-7="}},
  });
}

// Lines of 33 to 37 characters, whole tokens and a stray character or two,
// in the last characters of the block, which a check reads from windows:
// the longest lines it reads there by their length, and a character on each
// side of them, with LF and CR LF line ends. A note named twice must be
// told there, as a stray character must, whose line has more characters
// than three for each note.
TEST(Check, LinesNearTheLongestReadByToken) {
  const std::string eleven = "C-2D-2E-2F-2G-2A-2B-2C-3D-3E-3F-3";  // 33 characters
  const std::string twelve = eleven + "G-3";                       // 36
  const struct {
    const char* what;
    std::string line;
    std::vector<std::string> problems;  // of the line, whose number is L
  } lines[] = {
      {"33 characters, eleven notes", eleven, {}},
      {"34: a character past eleven notes", eleven + "C", {"short-token L:34-35 error"}},
      {"35: two characters past them", eleven + "Bb", {"short-token L:34-36 error"}},
      {"35: a letter and a digit past them, mended",
       eleven + "A3",
       {"short-token L:34-36 error fix L:35-35=-"}},
      {"36 characters, twelve notes", twelve, {}},
      {"37: a character past twelve notes", twelve + "C", {"short-token L:37-38 error"}},
      {"33: a note named twice among eleven",
       "C-2D-2E-2F-2G-2A-2B-2C-3D-3E-3C-2",
       {"note-twice L:31-34 warning fix L:31-34="}},
      {"36: a note named twice among twelve",
       "C-2D-2E-2F-2G-2A-2B-2C-3D-3E-3F-3D-2",
       {"note-twice L:34-37 warning fix L:34-37="}},
      {"34: a note named twice before the stray character",
       "C-2C-2E-2F-2G-2A-2B-2C-3D-3E-3F-3C",
       {"note-twice L:4-7 warning fix L:4-7=", "short-token L:34-35 error"}},
  };
  std::vector<check_case> cases;
  std::vector<std::string> whats;
  whats.reserve(std::size(lines) * 4);  // two line ends, two places
  for (const char* end : {"\n", "\r\n"}) {
    const std::string e = end;
    for (const int before : {20, 37}) {  // at two places in a window
      for (const auto& l : lines) {
        const std::string number = std::to_string(before + 2);
        std::vector<std::string> problems;
        for (std::string p : l.problems) {
          for (std::size_t at; (at = p.find('L')) != std::string::npos;) p.replace(at, 1, number);
          problems.push_back(p);
        }
        whats.push_back(std::string(l.what) + (e == "\n" ? ", LF" : ", CR LF") + ", after " +
                        std::to_string(before) + " lines");
        std::string score = "h" + e;
        score += times("C-2" + e, before);
        score += l.line;
        score += e;
        score += times("E-3" + e, 20);
        score += "END";
        score += e;
        cases.push_back({whats.back().c_str(), score, problems});
      }
    }
  }
  expect_cases(cases);
}

// A token cut short by the end of the line, or by the 127 characters a
// line keeps.
TEST(Check, WhereATokenIsCutShort) {
  const std::string notes42 = times("xxx", 42);
  const struct {
    std::string score;
    std::string message;
  } cases[] = {
      {"h\nC-2C\nEND\n", "'C' is cut short: a note has three characters, such as C-2"},
      {"h\n" + notes42 + "x\nEND\n", "'x' is cut short: a note has three characters, such as C-2"},
      {"h\n" + notes42 + "xx\nEND\n",
       "'x' is cut short by the end of the line: a line holds 127 characters (42 notes), and the "
       "rest is not read; put the rest on a line of its own"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.score);
    const found f = check_of(c.score, true);
    ASSERT_FALSE(f.messages.empty());
    EXPECT_EQ(f.messages.back(), c.message);
  }
}

// The problems of the score in stretches cut after line |cut| (a stretch
// each side), each checked from a file or from the bytes in memory; the
// line of the first error their tallies add up to in |first_error_line|.
std::vector<std::string> stretches_of(const std::string& score, long cut, bool in_memory,
                                      long* first_error_line = nullptr) {
  static check_space space;
  std::size_t at = 0;
  for (long l = 0; l < cut && at < score.size(); ++l) {
    const std::size_t feed = score.find('\n', at);
    at = feed == std::string::npos ? score.size() : feed + 1;
  }
  found f;
  check_state state;
  check_tally total;
  long first_line = 1;
  for (const std::string& part : {score.substr(0, at), score.substr(at)}) {
    check_tally tally;
    found here;
    const bool is_last = part.size() == score.size() - at;
    if (in_memory) {
      const std::vector<char> bytes(part.begin(), part.end());
      check_stretch_bytes(bytes.data(), bytes.size(), "s.txt", &space, &state, &tally,
                          problem_sink{take, &here}, is_last);
    } else {
      std::FILE* file = stream_of(part);
      check_stretch(file, "s.txt", &space, &state, &tally, problem_sink{take, &here}, is_last);
      std::fclose(file);
    }
    for (std::size_t k = 0; k < here.lines.size(); ++k)
      f.lines.push_back(std::to_string(first_line) + "+" + here.lines[k] + " " + here.messages[k]);
    add_tally(&total, tally, first_line);
    first_line += static_cast<long>(std::count(part.begin(), part.end(), '\n'));
  }
  diagnostics counts;
  check_summary(total, "s.txt", problem_sink{take, &f}, &counts);
  if (first_error_line) *first_error_line = total.first_error_line;
  return f.lines;
}

// The check of a score held in memory finds, problem for problem and word
// for word, what the check of a file of the same bytes finds, read whole or
// in stretches, with its fast path or without, and with the comb's limit.
TEST(Check, TheBytesInMemoryGiveWhatAFileOfThemGives) {
  // Past two blocks of the usual build's 64 KiB, and so of every variant's,
  // whose problems are the same whatever the block.
  const std::size_t long_length = 2 * 65536 + 700;
  std::string long_score = "h\n";
  for (int i = 0; long_score.size() < long_length; ++i)
    long_score += i % 97 == 0   ? "C-2C-2\n"
                  : i % 89 == 0 ? std::string(static_cast<std::size_t>(i % 1100), 'q') + "\n"
                  : i % 13 == 0 ? "F#3\tbar 3\r\n"
                  : i % 11 == 0 ? "C-2\nC-2\n"
                                : "C-2E-2G-2\n";
  // No errors, so that the comb's limit is looked at: notes too soon.
  std::string comb_score = "h\tbpm, 8\n";
  for (int i = 0; comb_score.size() < long_length; ++i)
    comb_score += i % 11 == 0 ? "C-2\nC-2\n" : i % 13 == 0 ? "F#3\tbar 3\r\n" : "C-2E-2G-2\n";
  const struct {
    const char* what;
    std::string score;
    std::size_t problems;   // the file's, so that no case is empty by mistake
    std::size_t with_comb;  // and with the usual strip's comb
  } cases[] = {
      {"empty", "", 1, 1},
      {"only a header", "h", 1, 1},
      {"no final line feed", "h\nC-2C-2\nEND", 1, 1},
      {"a NUL", std::string("h\nC-2\0D-2\nC-2C-2\nEND\n", 21), 2, 2},
      {"CR LF", "h\r\nC-2C-2\r\nH-2\r\nEND\r\n", 2, 2},
      {"lone CRs", "h\rC-2\rEND\r", 2, 2},
      {"a tab in the header, no END", "h\tbpm, 4\r\nC-2", 1, 1},
      // The header's line end is seen in its first 999 bytes: a CR at the
      // 998th is lone when the 999th is no line feed.
      {"a lone CR ending a header of 997 characters", std::string(997, 'h') + "\rC-2\rEND\r", 4, 4},
      {"a CR LF ending a header of 997 characters", std::string(997, 'h') + "\r\nC-2\r\nEND\r\n", 2,
       2},
      {"notes too soon for the comb", "h\ttempo 100 bpm, 8 rows per beat\r\nC-2\r\nC-2\r\nEND", 0,
       1},
      {"a line of 1000 characters", "h\n" + std::string(1000, 'r') + "\nEND\n", 4, 4},
      {"longer than two blocks", long_score + "END\nwords after it\n", 279, 279},
      {"longer than two blocks, no END", long_score, 279, 279},
      {"longer than two blocks, for the comb", comb_score + "END\n", 0, 1001},
  };
  const strip_profile usual;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const strip_profile* profile : {static_cast<const strip_profile*>(nullptr), &usual}) {
      check_result file_result;
      const found file = check_of(c.score, true, &file_result, profile);
      EXPECT_EQ(file.lines.size(), profile ? c.with_comb : c.problems);
      for (const bool fast : {true, false}) {
        check_result bytes_result;
        const found bytes = check_of_bytes(c.score, fast, &bytes_result, profile);
        EXPECT_EQ(bytes.lines, file.lines) << "fast " << fast << ", profile " << !!profile;
        EXPECT_EQ(bytes.messages, file.messages);
        EXPECT_EQ(bytes_result.counts.errors, file_result.counts.errors);
        EXPECT_EQ(bytes_result.counts.warnings, file_result.counts.warnings);
        EXPECT_EQ(bytes_result.first_error_line, file_result.first_error_line);
        EXPECT_FALSE(bytes_result.unreadable);
      }
    }
    for (const long cut : {0L, 1L, 2L, 700L}) {
      SCOPED_TRACE(cut);
      EXPECT_EQ(stretches_of(c.score, cut, true), stretches_of(c.score, cut, false));
    }
  }
}

TEST(Check, TheResultTellsTheFirstError) {
  const struct {
    std::string score;
    long errors;
    long warnings;
    long first_error_line;
  } cases[] = {
      {"h\nC-2\nEND\n", 0, 0, 0},
      {"h\nC-2C-2\nEND\n", 0, 1, 0},
      {"h\nC-2C-2\nH-2\nC-2\nc-2\nEND\n", 2, 1, 3},
      {"h\nC-2\n", 1, 0, 2},
      {"h\nF#1\nEND\n", 1, 0, 2},  // the note that ends it is neither
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.score);
    for (const bool fast : {true, false}) {
      check_result r;
      check_of(c.score, fast, &r);
      EXPECT_EQ(r.counts.errors, c.errors);
      EXPECT_EQ(r.counts.warnings, c.warnings);
      EXPECT_EQ(r.first_error_line, c.first_error_line);
      EXPECT_FALSE(r.unreadable);
    }
    // Cut in two stretches of lines anywhere, errors on both sides or one.
    const long lines = static_cast<long>(std::count(c.score.begin(), c.score.end(), '\n'));
    for (long cut = 1; cut < lines; ++cut) {
      SCOPED_TRACE(cut);
      long first_error_line = -1;
      stretches_of(c.score, cut, true, &first_error_line);
      EXPECT_EQ(first_error_line, c.first_error_line);
    }
  }
}

}  // namespace
