/*
 * Draws a range of a roll's rows as an SVG, opening the output only after the roll has been read
 * through without errors.
 */
#include "svg_command.h"

#include <cstdio>

#include "exit_status.h"
#include "roll_command.h"
#include "svg.h"

namespace {
// Lets open_roll_output() replace an earlier picture without |force|.
const own_kind picture_kind = {"a picture of vok's", is_picture};
}  // namespace

int draw_roll(const std::string& name, const std::string& output, const row_range& range,
              bool force, bool quiet) {
  roll_input r;
  if (!open_roll_input(&r, name, "no picture written", "damaged, no picture written"))
    return exit_problem;
  const std::string target = output.empty() ? name_beside(name, ".svg") : output;
  output_file out;
  const int status = open_roll_output(r, &out, target, force, false, &picture_kind);
  if (status != exit_ok) {
    close_roll_input(&r);
    return status;
  }
  draw_picture(r.source.roll, r.name, r.summary, range, out.file);
  // draw_picture() reports nothing here, so |written| is true and a failed write is left for the
  // commit to find.
  return finish_roll_output(&r, &out, true, quiet);
}
