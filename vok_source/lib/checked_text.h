// A score held in memory with its check, for an editor that checks as it
// is typed: the text in blocks of whole lines, each with the check's state at
// its start and the problems of its lines. An edit checks again from the
// block it touches on and stops at the first block after it that begins in
// the same state as before, keeping what follows: the problems are always
// exactly those check_score() finds in the whole text. All the texts of a
// process share one check's working memory, so that each costs what it holds.
#ifndef VOK_CHECKED_TEXT_H
#define VOK_CHECKED_TEXT_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "check.h"
#include "strip_profile.h"

// Lines a block holds at most.
constexpr long block_lines = 128;

struct checked_block {
  std::size_t start = 0;          // the offset of its first line in the text
  long first_line = 1;            // that line's number, from 1
  check_state state;              // the check's state at its start
  check_tally tally;              // what its lines add up to
  std::vector<problem> problems;  // lines (and their fixes' lines) from 1 at first_line
};

struct checked_text {
  std::string text;
  std::vector<checked_block> blocks;  // in order; the first starts at 0, none is empty
  long blocks_checked = 0;            // blocks the last change checked
  long lone_crs = 0;                  // CRs not followed by a line feed
  // With a profile, the comb's repeat warnings (repeat_check.h) too, found
  // in the whole text at each change and given among the rest as
  // check_score() gives them with that profile.
  const strip_profile* profile = nullptr;
  std::vector<problem> repeats;
};

// Makes |text| the whole text of |t| and checks it.
void set_text(checked_text* t, std::string text);

// Replaces the bytes from |from| up to |to| (offsets, |to| not included; each
// within the text, |from| not past |to|) with |with|, and checks again what
// that changes.
void replace_text(checked_text* t, std::size_t from, std::size_t to, const std::string& with);

// The offset of the start of line |line| (from 1; lines end in a line feed)
// of the text; the text's size for a line past its last.
std::size_t line_offset(const checked_text& t, long line);

// The number of lines of the text: its line feeds and one.
long line_count(const checked_text& t);

// The first |limit| problems of the text, in the order check_score() gives
// them, with their lines counted in the whole text, into |out|; returns how
// many there are in all.
long text_problems(const checked_text& t, std::size_t limit, std::vector<problem>* out);

#endif  // VOK_CHECKED_TEXT_H
