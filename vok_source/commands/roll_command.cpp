/*
 * Carries a command from a name to a finished output, around the writing that the command does
 * itself. Once open_roll_input() returns true the input is owed one close: by close_roll_input()
 * if the output cannot be opened, else by finish_roll_output().
 */
#include "roll_command.h"

#include <cstdio>

#include "exit_status.h"
#include "problem_output.h"

bool open_roll_input(roll_input* r, const std::string& name, const char* not_done,
                     const char* damaged) {
  if (!open_input(&r->in, name, "r", "roll file or score")) return false;
  // Points into r->in.shown, so it holds only while that string is unchanged, and a copy of |r|
  // would still point into the first one.
  r->name = r->in.shown.c_str();
  if (!open_roll_source(r->in.file, r->name, not_done, &r->source)) {
    close_input(&r->in);
    return false;
  }
  r->summary = summarize_roll(r->source.roll, r->name, plain_sink());
  if (r->summary.errors == 0) return true;
  std::fprintf(stderr, "vok: %s: %s\n", r->name, damaged);
  close_roll_input(r);
  return false;
}

void close_roll_input(roll_input* r) {
  // The source goes first: its roll may be the input file itself, and the pointer is cleared
  // before that file closes.
  close_roll_source(&r->source);
  close_input(&r->in);
}

int open_roll_output(const roll_input& r, output_file* out, const std::string& target, bool replace,
                     bool binary, const own_kind* own) {
  std::string why;
  if (!open_output(out, target, replace, &r.in, &why, binary, own))
    return refuse_output(target, why);
  return exit_ok;
}

int finish_roll_output(roll_input* r, output_file* out, bool written, bool quiet) {
  close_roll_input(r);
  if (!written) {
    abandon_output(out);
    return refuse_output(out->name, "cannot be written");
  }
  return finish_output(out, quiet);
}
