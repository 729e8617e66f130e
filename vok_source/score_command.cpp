/*
 * Reads the roll twice through one handle, first to count its errors and then, if it has none, to
 * write the score. The output is opened only after the roll has passed, and once the input is
 * open, each way out closes it.
 */
#include "score_command.h"

#include <cstdio>

#include "decompile.h"
#include "exit_status.h"
#include "input_file.h"
#include "output_file.h"
#include "problem_output.h"
#include "roll_reader.h"

int decompile_roll(const std::string& name, const std::string& output, bool force, bool quiet) {
  input_file in;
  if (!open_input(&in, name, "r", "roll file")) return exit_problem;
  // A first pass finds any damage, so that no score is written for it.
  const roll_summary summary = summarize_roll(in.file, in.shown.c_str(), plain_sink());
  if (summary.errors > 0) {
    std::fprintf(stderr, "vok: %s: damaged, no score written\n", in.shown.c_str());
    close_input(&in);
    return exit_problem;
  }
  output_file out;
  std::string why;
  const std::string target = output.empty() ? "-" : output;
  if (!open_output(&out, target, force, &in, &why)) {
    close_input(&in);
    return refuse_output(target, why);
  }
  // Relies on summarize_roll() having rewound the file.
  write_score(in.file, in.shown.c_str(), summary, out.file);
  close_input(&in);
  return finish_output(&out, quiet);
}
