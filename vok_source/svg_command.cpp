/*
 * Draws a roll into an SVG file after a first pass that gathers its summary and reports its
 * errors. A damaged roll is still drawn, as far as it can be read.
 */
#include "svg_command.h"

#include <cstdio>

#include "exit_status.h"
#include "input_file.h"
#include "output_file.h"
#include "problem_output.h"
#include "roll_reader.h"
#include "svg.h"

int draw_roll(const std::string& name, const std::string& output, const row_range& range,
              bool quiet) {
  input_file in;
  if (!open_input(&in, name, "r", "roll file")) return exit_problem;
  const roll_summary summary = summarize_roll(in.file, in.shown.c_str(), plain_sink());
  const std::string target = output.empty() ? name_beside(name, ".svg") : output;
  output_file out;
  std::string why;
  if (!open_output(&out, target, true, &in, &why)) {
    close_input(&in);
    return refuse_output(target, why);
  }
  draw_picture(in.file, in.shown.c_str(), summary, range, out.file);
  close_input(&in);
  const int status = finish_output(&out, quiet);
  // Damage in the roll makes the status a problem even when the picture was written in full.
  return status != exit_ok || summary.errors > 0 ? exit_problem : exit_ok;
}
