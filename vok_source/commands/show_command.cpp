/*
 * Prints a roll as text in two passes: open_roll_input() reads it through and gives the summary,
 * then show_roll() reads it again row by row. The heading and the rows put their bars by the same
 * test, starts_octave(), which keeps each note in one column.
 */
#include "show_command.h"

#include <cstdio>
#include <string>

#include "exit_status.h"
#include "note_names.h"
#include "roll_command.h"
#include "shown_text.h"

namespace {

// The columns of the notes: one each, with a bar before every C so that the
// octaves stand apart.
std::string lane_line(char (*mark)(int k)) {
  // Eight blanks, as wide as the "%6ld  " that starts each row; the two must change together.
  std::string text = "        ";
  for (int k = 0; k < note_count; ++k) {
    if (starts_octave(k)) text += '|';
    text += mark(k);
  }
  return text;
}

// The first column gets its octave even where it is not the start of one, so that the leftmost
// notes are not left without a number.
char octave_mark(int k) { return k == 0 || starts_octave(k) ? note_octave(k) : ' '; }

char name_mark(int k) { return is_sharp(k) ? '#' : note_letter(k); }

// A negative index stands for no note, as in a roll without holes, and must not reach the table.
std::string note_or_none(int k) { return k < 0 ? "none" : note_table[k]; }

}  // namespace

int show_roll(const std::string& name, const row_range& range) {
  roll_input r;
  if (!open_roll_input(&r, name, "not shown", "damaged, not shown")) return exit_problem;
  const roll_summary& summary = r.summary;
  std::printf("\"%s\": %ld row%s, %ld hole%s, lowest %s, highest %s, %s\n",
              shown(summary.header).c_str(), summary.rows, summary.rows == 1 ? "" : "s",
              summary.holes, summary.holes == 1 ? "" : "s", note_or_none(summary.lowest).c_str(),
              note_or_none(summary.highest).c_str(), summary.complete ? "complete" : "unfinished");
  std::printf("%s\n%s\n", lane_line(octave_mark).c_str(), lane_line(name_mark).c_str());
  roll_reader roll;
  start_roll(&roll, r.source.roll, r.name, count_only);
  char row[row_length];
  while (next_roll_row(&roll, row)) {
    // Rows outside the range are read all the same, because roll.rows, the number of the row just
    // read, counts on from the start.
    if (!in_range(range, roll.rows)) continue;
    char number[32];
    std::snprintf(number, sizeof number, "%6ld  ", roll.rows);
    std::string text = number;
    for (int k = 0; k < note_count; ++k) {
      if (starts_octave(k)) text += '|';
      // A hole wins over the lane's own mark; without one a sharp is blank and a natural a dot.
      text += has_note(row, k) ? 'o' : is_sharp(k) ? ' ' : '.';
    }
    std::puts(text.c_str());
  }
  close_roll_input(&r);
  return exit_ok;
}
