#include "svg_command.h"

#include <cstdio>

#include "exit_status.h"
#include "roll_command.h"
#include "svg.h"

int draw_roll(const std::string& name, const std::string& output, const row_range& range,
              bool quiet) {
  roll_input r;
  if (!open_roll_input(&r, name, "no picture written", "damaged, no picture written"))
    return exit_problem;
  const std::string target = output.empty() ? name_beside(name, ".svg") : output;
  output_file out;
  const int status = open_roll_output(r, &out, target, true, false);
  if (status != exit_ok) {
    close_roll_input(&r);
    return status;
  }
  draw_picture(r.source.roll, r.name, r.summary, range, out.file);
  return finish_roll_output(&r, &out, true, quiet);
}
