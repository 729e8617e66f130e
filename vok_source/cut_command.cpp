/*
 * Plans how a roll is cut into pieces for a bed and draws the plan as an SVG. It opens and closes
 * the input and the source itself, and runs its checks as one chain that opens the output last. A
 * failure anywhere in the chain therefore has the same two things to close.
 */
#include "cut_command.h"

#include <cstdio>

#include "exit_status.h"
#include "input_file.h"
#include "output_file.h"
#include "problem_output.h"
#include "roll_reader.h"
#include "roll_source.h"

int cut_roll(const std::string& name, const cut_command_options& options) {
  input_file in;
  if (!open_input(&in, name, "r", "roll file or score")) return exit_problem;
  // Points into |in|, whose string must stay unchanged for as long as the name is used.
  const char* const shown_name = in.shown.c_str();
  roll_source source;
  if (!open_roll_source(in.file, shown_name, "not cut", &source)) {
    close_input(&in);
    return exit_problem;
  }
  cut_options cut = options.cut;
  // A count of 0 or less means that none was given, and the source's timing decides.
  cut.rows_per_beat = options.rows_per_beat > 0 ? options.rows_per_beat : source.time.rows_per_beat;
  const roll_summary summary = summarize_roll(source.roll, shown_name, plain_sink());
  int status = exit_ok;
  std::string why;
  cut_plan plan;
  const std::string target =
      options.output.empty() ? name_beside(name, ".cut.svg") : options.output;
  // The drawing is written as bytes (LF line ends), the same from every
  // system, as the page makes it too.
  output_file out;
  // The order matters: planning needs a roll without damage and options that fit, and the output
  // is not touched until there is a plan. Damage is told before a bad option.
  if (summary.errors > 0) {
    std::fprintf(stderr, "vok: %s: damaged, not cut\n", shown_name);
    status = exit_problem;
  } else if (!cut_options_fit(cut, &why)) {
    std::fprintf(stderr, "vok: cut: %s\n", why.c_str());
    status = exit_usage;
  } else if (!plan_cut(source.roll, shown_name, cut, &plan)) {
    std::fprintf(stderr,
                 "vok: %s: the piece from row %ld has no place to end within the bed where the "
                 "cut misses every hole; a longer --bed may have one\n",
                 shown_name, plan.stuck_row);
    status = exit_problem;
  } else if (!open_output(&out, target, options.force, &in, &why, true)) {
    status = refuse_output(target, why);
  }
  if (status != exit_ok) {
    close_roll_source(&source);
    close_input(&in);
    return status;
  }
  // The drawing reads the roll again, so the source and the input close only after it; the output
  // is committed last.
  draw_cut(source.roll, shown_name, summary.header, cut, plan, out.file);
  close_roll_source(&source);
  close_input(&in);
  return finish_output(&out, options.quiet);
}
