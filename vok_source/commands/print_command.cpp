/*
 * Settles the paper, the rows for a beat and the profile first, so that a bad option ends the
 * command before the roll is opened. The roll then gives its timing, the plan is made from that,
 * and only a plan that works opens the output. write_print() fills it, and finish_roll_output()
 * closes the input and commits or drops the file.
 */
#include "print_command.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>

#include "exit_status.h"
#include "roll_command.h"
#include "shown_text.h"
#include "strip_print.h"

void add_print_options(CLI::App* app, print_options* options) {
  app->add_option("--paper", options->paper,
                  "a4 (the default), letter, or WIDTHxHEIGHT in millimetres (210x297)")
      ->type_name("SIZE");
  app->add_option("--rows-per-beat", options->rows_per_beat,
                  "rows for a beat, 1 to 64 (as the score's remarks say)")
      ->type_name("N");
  add_profile_options(app, &options->profile);
}

int print_strips(const std::string& name, const print_options& options) {
  paper_size paper;
  std::string why;
  if (!read_paper(options.paper, &paper, &why)) {
    std::fprintf(stderr, "vok: print: %s, not '%s'\n", why.c_str(), shown(options.paper).c_str());
    return exit_usage;
  }
  long rows_per_beat = 0;
  if (!options.rows_per_beat.empty()) {
    char* end = nullptr;
    const std::string& text = options.rows_per_beat;
    // With at most three digits strtol cannot overflow. Other text, such as "-5", "4.5" or "0064",
    // becomes 0 and fails the range check below, while "064" is read in base 10 and passes as 64.
    rows_per_beat = text.size() <= 3 && text.find_first_not_of("0123456789") == std::string::npos
                        ? std::strtol(text.c_str(), &end, 10)
                        : 0;
    if (rows_per_beat < 1 || rows_per_beat > 64) {
      std::fprintf(stderr,
                   "vok: print: --rows-per-beat takes a whole number from 1 to 64, not '%s'\n",
                   shown(text).c_str());
      return exit_usage;
    }
  }
  strip_profile profile;
  const int set = apply_profile_options(options.profile, "print", &profile);
  if (set != exit_ok) return set;
  roll_input r;
  if (!open_roll_input(&r, name, "not printed", "damaged, no PDF written")) return exit_problem;
  // Here 0 still means that the option was not given, and the timing of the source stands.
  timing time = r.source.time;
  if (rows_per_beat > 0) time.rows_per_beat = static_cast<int>(rows_per_beat);
  print_plan plan;
  const std::string target = options.output.empty() ? name_beside(name, ".pdf") : options.output;
  output_file out;
  int status = exit_ok;
  if (!plan_print(paper, profile, time.rows_per_beat, &plan, &why)) {
    std::fprintf(stderr, "vok: print: %s\n", why.c_str());
    status = exit_usage;
  } else {
    status = open_roll_output(r, &out, target, options.force, true);
  }
  // Whether the plan or the output failed, only the input is left to close.
  if (status != exit_ok) {
    close_roll_input(&r);
    return status;
  }
  const bool written = write_print(r.source.roll, r.name, r.summary, time, profile, plan, out.file);
  return finish_roll_output(&r, &out, written, options.quiet);
}
