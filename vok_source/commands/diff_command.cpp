/*
 * Compares two rolls or scores and prints the differences as they are found. Both inputs are
 * opened and checked for damage before anything is compared, so trouble with either leaves
 * standard output empty. diff_rolls() then calls print_difference() with the rows that differ and
 * returns the totals, from which the header line, the --stat summary and the exit status are made.
 */
#include "diff_command.h"

#include <cstdio>
#include <string>

#include "conversion.h"
#include "exit_status.h"
#include "input_file.h"
#include "note_names.h"
#include "problem_output.h"
#include "roll_diff.h"
#include "roll_reader.h"
#include "roll_source.h"
#include "shown_text.h"

namespace {

struct diff_printing {
  const char* a;
  const char* b;
  bool colour;
  bool stat;
};

// The notes of a row, "C-2E-2", or "(empty)".
std::string notes_of(const char row[row_length]) {
  char names[note_count * 3];
  const int n = write_note_names(notes_of_row(row), names);
  // The string is built from the returned length, so no terminating zero is relied on.
  return n == 0 ? "(empty)" : std::string(names, static_cast<std::size_t>(n));
}

void print_difference(void* context, const row_difference& r) {
  const auto& p = *static_cast<const diff_printing*>(context);
  // With --stat the rows are still compared, but the summary is printed from the returned totals.
  if (p.stat) return;
  const char* green = p.colour ? "\033[32m" : "";
  const char* red = p.colour ? "\033[31m" : "";
  const char* reset = p.colour ? "\033[0m" : "";
  std::string place = "row " + std::to_string(r.row);
  if (r.bar > 0) place += " (bar " + std::to_string(r.bar) + ")";
  if (!r.in_a) {
    std::printf("%s: only in %s: %s%s%s\n", place.c_str(), p.b, green, notes_of(r.b).c_str(),
                reset);
    return;
  }
  if (!r.in_b) {
    std::printf("%s: only in %s: %s%s%s\n", place.c_str(), p.a, red, notes_of(r.a).c_str(), reset);
    return;
  }
  std::string changes;
  // A note held in both rows adds nothing; additions and removals come mixed, in the order of
  // note_table.
  for (int k = 0; k < note_count; ++k) {
    if (has_note(r.b, k) && !has_note(r.a, k))
      changes += std::string(" ") + green + "+" + note_table[k] + reset;
    if (has_note(r.a, k) && !has_note(r.b, k))
      changes += std::string(" ") + red + "-" + note_table[k] + reset;
  }
  std::printf("%s: %s -> %s:%s\n", place.c_str(), notes_of(r.a).c_str(), notes_of(r.b).c_str(),
              changes.c_str());
}

}  // namespace

int diff_files(const std::string& a, const std::string& b, const diff_command_options& options) {
  const std::string* names[2] = {&a, &b};
  input_file in[2];
  roll_source source[2];
  int opened = 0;
  bool good = true;
  // A failure leaves by break, before the increment, so |opened| counts just the inputs that are
  // fully open. The failing input closes itself: if the second is damaged, |opened| is 1 and the
  // cleanup below closes the first.
  for (; opened < 2 && good; ++opened) {
    good = open_input(&in[opened], *names[opened], "r", "roll file or score");
    if (!good) break;
    good = open_roll_source(in[opened].file, in[opened].shown.c_str(), "not compared",
                            &source[opened]);
    if (!good) {
      close_input(&in[opened]);
      break;
    }
    if (summarize_roll(source[opened].roll, in[opened].shown.c_str(), plain_sink()).errors > 0) {
      std::fprintf(stderr, "vok: %s: damaged, not compared\n", in[opened].shown.c_str());
      good = false;
      close_roll_source(&source[opened]);
      close_input(&in[opened]);
      break;
    }
  }
  if (!good) {
    for (int i = 0; i < opened; ++i) {
      close_roll_source(&source[i]);
      close_input(&in[i]);
    }
    return exit_usage;  // as diff has it: trouble is 2
  }
  diff_printing printing{in[0].shown.c_str(), in[1].shown.c_str(), options.colour, options.stat};
  // The bars of the first input number the rows; those of the second serve when the first has
  // none.
  const timing& bars = source[0].time.bars.empty() ? source[1].time : source[0].time;
  const roll_difference d = diff_rolls(source[0].roll, printing.a, source[1].roll, printing.b, bars,
                                       print_difference, &printing);
  // Closing resets the file handles but leaves |shown| alone, so the names in |printing| stay
  // valid for the summary.
  for (int i = 0; i < 2; ++i) {
    close_roll_source(&source[i]);
    close_input(&in[i]);
  }
  // This follows the row lines, which were printed while diff_rolls() ran.
  if (d.header_a != d.header_b && !options.stat)
    std::printf("header: '%s' -> '%s'\n", shown(d.header_a).c_str(), shown(d.header_b).c_str());
  // The "s" moves from noun to verb with the count: "1 row differs", "2 rows differ".
  if (options.stat) {
    if (d.same())
      std::printf("%s and %s: the same %ld row%s\n", printing.a, printing.b, d.rows_a,
                  d.rows_a == 1 ? "" : "s");
    else
      std::printf(
          "%s and %s: %ld row%s differ%s (%ld changed, %ld only in %s, %ld only in %s), "
          "%ld note%s added, %ld removed%s\n",
          printing.a, printing.b, d.changed + d.only_a + d.only_b,
          d.changed + d.only_a + d.only_b == 1 ? "" : "s",
          d.changed + d.only_a + d.only_b == 1 ? "s" : "", d.changed, d.only_a, printing.a,
          d.only_b, printing.b, d.notes_added, d.notes_added == 1 ? "" : "s", d.notes_removed,
          d.header_a != d.header_b ? ", the header changed" : "");
  }
  return d.same() ? exit_ok : exit_problem;
}
