// vok check: every problem of a score, with its line and column, found by the
// same reading and the same rules as the conversion itself. A score can also
// be checked in stretches of whole lines, each begun in the state the one
// before left, for an editor that checks again only what an edit changed.
#ifndef VOK_CHECK_H
#define VOK_CHECK_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "conversion.h"
#include "diagnostics.h"

struct strip_profile;

// What a check found, besides the problems it handed to its sink.
struct check_result {
  diagnostics counts;
  bool unreadable = false;    // a read error: the score could not be read whole
  long first_error_line = 0;  // the line of the first error, 0 without one
};

// Checks the score open as |score|, read from its start, and hands each
// problem (named |name|) to |sink|, in file order. It has an error exactly when vok_compiler fails
// on the same bytes, the first on the line where vok_compiler stops. Problems with one obvious
// correction carry it as their fix. With |fast| false every line is read
// by the plain path, which must find the very same problems. With |profile|
// it also warns, in file order with the rest, where a note sounds again
// sooner than that strip's comb allows (repeat_check.h).
check_result check_score(std::FILE* score, const char* name, const problem_sink& sink,
                         bool fast = true, const strip_profile* profile = nullptr);

// The same for the score held in the |length| bytes at |bytes|, read in
// place: the very problems check_score() finds in a file of those bytes.
check_result check_score_bytes(const char* bytes, std::size_t length, const char* name,
                               const problem_sink& sink, bool fast = true,
                               const strip_profile* profile = nullptr);

// Where a check stands between two lines of a score: all that a line's
// problems depend on besides the line itself.
enum class check_phase : unsigned char {
  header,     // before the first line, the header
  notes,      // among the note and TRANSPOSE lines
  after_end,  // END has been read, and the line after it is still to come
  done,       // nothing more is read
};
struct check_state {
  check_phase phase = check_phase::header;
  signed char amount = 0;  // the TRANSPOSE amount in force
  bool lone_cr = false;    // the header ends in a lone CR
};
inline bool operator==(const check_state& a, const check_state& b) {
  return a.phase == b.phase && a.amount == b.amount && a.lone_cr == b.lone_cr;
}
inline bool operator!=(const check_state& a, const check_state& b) { return !(a == b); }

// What the lines of a stretch add up to, for the note that ends a check.
struct check_tally {
  diagnostics counts;
  bool unreadable = false;
  long first_error_line = 0;  // from 1 at the stretch's first line; 0 without one
  long range_errors = 0;      // errors that are notes outside G-1 to C-4 alone
  bool transposed = false;    // a valid TRANSPOSE line
  int lowest = note_count;    // the lowest and highest note named, in range or not
  int highest = -1;
  char seen[row_length] = {};  // the notes of the rows the fast path took
};

// Adds |part|, the tally of a stretch whose first line is line |first_line|
// of the score, to |total|, the tally of the stretches before it.
void add_tally(check_tally* total, const check_tally& part, long first_line);

// The tables of a check's fast path, read through one place: a code for
// each two characters that start a token (the lookup's place of them, or
// what ends or clears a line's tokens), the lookup's octave parts for the
// amount in force, and what a token adds at each place of the lookup's
// words, the first of a line or another.
struct check_tables {
  static constexpr std::size_t places = sizeof note_lookup::word / sizeof(row_word);
  unsigned char pitch[1 << 16];
  unsigned octave[256];
  std::uint64_t bits[places];
  std::uint64_t first_bits[places];
};

// A check's working memory (some 540 KiB), kept by whoever checks many
// stretches, so that each does not build its tables again.
struct check_space {
  conversion work;
  int lookup_amount = 0;
  bool lookup_built = false;
  check_tables tables = {};
};

// Checks the stretch of a score open as |stretch|, read from its start,
// which begins at the start of a line, in |*state|: the lines are numbered
// from 1 at the stretch's first. Hands each problem to |sink| in order,
// leaves in |*state| the state after the stretch's last line and in |*tally|
// what its lines add up to. With |last| the stretch ends where the score
// does: a score not ended by then has its missing END said. A score checked
// in stretches cut at line starts (after a line feed), each begun in the
// state the one before left, gives what check_score() gives of it whole,
// with each stretch's lines moved by the lines before it, and the note of
// check_summary() for the sum of the tallies.
void check_stretch(std::FILE* stretch, const char* name, check_space* space, check_state* state,
                   check_tally* tally, const problem_sink& sink, bool last, bool fast = true);

// The same for the stretch held in the |length| bytes at |bytes|, read in
// place: the very problems and state check_stretch() gives of a file of them.
void check_stretch_bytes(const char* bytes, std::size_t length, const char* name,
                         check_space* space, check_state* state, check_tally* tally,
                         const problem_sink& sink, bool last, bool fast = true);

// The note that ends a check, from the tally of the whole score: which
// TRANSPOSE amounts would bring every note in, when notes outside the range
// are the only errors of a score without TRANSPOSE lines. Counted in |counts|.
void check_summary(const check_tally& total, const char* name, const problem_sink& sink,
                   diagnostics* counts);

#endif  // VOK_CHECK_H
