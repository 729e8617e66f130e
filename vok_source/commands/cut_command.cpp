/*
 * Plans where a roll is to be cut and then draws it for a cutter. Whatever can be refused is
 * settled first, in the order input, options, plan and target, so a piece with no place to end
 * leaves an existing drawing as it was. A refusal after the input is open closes it here;
 * otherwise finish_roll_output() is handed both files.
 */
#include "cut_command.h"

#include <cstdio>

#include "exit_status.h"
#include "roll_command.h"

int cut_roll(const std::string& name, const cut_command_options& options) {
  roll_input r;
  if (!open_roll_input(&r, name, "not cut", "damaged, not cut")) return exit_problem;
  cut_options cut = options.cut;
  cut.rows_per_beat =
      options.rows_per_beat > 0 ? options.rows_per_beat : r.source.time.rows_per_beat;
  int status = exit_ok;
  std::string why;
  cut_plan plan;
  const std::string target =
      options.output.empty() ? name_beside(name, ".cut.svg") : options.output;
  // The drawing is written as bytes (LF line ends), the same from every
  // system, as the page makes it too.
  output_file out;
  // Options that do not fit give exit_usage and a stuck piece exit_problem, both before the target
  // is opened.
  if (!cut_options_fit(cut, &why)) {
    std::fprintf(stderr, "vok: cut: %s\n", why.c_str());
    status = exit_usage;
  } else if (!plan_cut(r.source.roll, r.name, cut, &plan)) {
    std::fprintf(stderr,
                 "vok: %s: the piece from row %ld has no place to end within the bed where the "
                 "cut misses every hole; a longer --bed may have one\n",
                 r.name, plan.stuck_row);
    status = exit_problem;
  } else {
    status = open_roll_output(r, &out, target, options.force, true);
  }
  if (status != exit_ok) {
    close_roll_input(&r);
    return status;
  }
  draw_cut(r.source.roll, r.name, r.summary.header, cut, plan, out.file);
  return finish_roll_output(&r, &out, true, options.quiet);
}
