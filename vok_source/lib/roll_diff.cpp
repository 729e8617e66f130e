/*
 * Reads both rolls in step, one row from each per turn, until both have run out, and hands each
 * row that differs to the callback at once, so that no row is kept. Rows are paired by number
 * alone: a row inserted early shifts the ones after it out of step.
 */
#include "roll_diff.h"

#include <cstring>

#include "roll_reader.h"

roll_difference diff_rolls(std::FILE* a, const char* a_name, std::FILE* b, const char* b_name,
                           const timing& bars, void (*each)(void*, const row_difference&),
                           void* context) {
  roll_reader left;
  roll_reader right;
  start_roll(&left, a, a_name, count_only);
  start_roll(&right, b, b_name, count_only);
  roll_difference d;
  std::size_t bar = 0;
  for (long row = 1;; ++row) {
    row_difference r;
    r.row = row;
    start_row(r.a);
    start_row(r.b);
    r.in_a = next_roll_row(&left, r.a);
    r.in_b = next_roll_row(&right, r.b);
    // A reader has its header only once a first row was asked for.
    if (row == 1) {
      d.header_a = left.header;
      d.header_b = right.header;
    }
    if (!r.in_a && !r.in_b) break;
    d.rows_a += r.in_a ? 1 : 0;
    d.rows_b += r.in_b ? 1 : 0;
    while (bar < bars.bars.size() && bars.bars[bar].row <= row - 1) ++bar;
    r.bar = bar > 0 ? bars.bars[bar - 1].bar : 0;
    // A roll that ran out keeps the row start_row() made.
    if (r.in_a && r.in_b && std::memcmp(r.a, r.b, row_length) == 0) continue;
    if (r.in_a && r.in_b)
      ++d.changed;
    else if (r.in_a)
      ++d.only_a;
    else
      ++d.only_b;
    for (int k = 0; k < note_count; ++k) {
      if (has_note(r.b, k) && !has_note(r.a, k)) ++d.notes_added;
      if (has_note(r.a, k) && !has_note(r.b, k)) ++d.notes_removed;
    }
    each(context, r);
  }
  return d;
}
