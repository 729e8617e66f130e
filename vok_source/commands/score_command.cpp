#include "score_command.h"

#include <cstdio>

#include "decompile.h"
#include "exit_status.h"
#include "roll_command.h"

int decompile_roll(const std::string& name, const std::string& output, bool force, bool quiet) {
  // A first pass finds any damage, so that no score is written for it.
  roll_input r;
  if (!open_roll_input(&r, name, "no score written", "damaged, no score written"))
    return exit_problem;
  output_file out;
  const std::string target = output.empty() ? "-" : output;
  const int status = open_roll_output(r, &out, target, force, false);
  if (status != exit_ok) {
    close_roll_input(&r);
    return status;
  }
  write_score(r.source.roll, r.name, r.summary, out.file);
  return finish_roll_output(&r, &out, true, quiet);
}
