// vok diff: two rolls compared row by row, as a list of the rows that
// differ, each with the notes added and removed.
#ifndef VOK_ROLL_DIFF_H
#define VOK_ROLL_DIFF_H

#include <cstdio>
#include <string>

#include "roll_output.h"
#include "score_timing.h"

struct row_difference {
  long row;  // from 1
  long bar;  // the bar it falls in, as the score's remarks number them; 0 when none say
  bool in_a;
  bool in_b;
  char a[row_length];  // the rows, "@@@@@" where one roll has none
  char b[row_length];
};

struct roll_difference {
  std::string header_a;
  std::string header_b;
  long rows_a = 0;
  long rows_b = 0;
  long changed = 0;  // rows in both that differ
  long only_a = 0;
  long only_b = 0;
  long notes_added = 0;  // holes in b that a has not
  long notes_removed = 0;
  bool same() const { return header_a == header_b && changed + only_a + only_b == 0; }
};

// Compares the undamaged rolls open as |a| and |b| (named in messages),
// read from their start, handing each row that differs to |each| in order;
// |bars| numbers the bars (from a score's remarks). Memory stays the same
// whatever the rolls' length.
roll_difference diff_rolls(std::FILE* a, const char* a_name, std::FILE* b, const char* b_name,
                           const timing& bars, void (*each)(void*, const row_difference&),
                           void* context);

#endif  // VOK_ROLL_DIFF_H
