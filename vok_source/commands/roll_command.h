// The steps of every command that reads a roll: the file opened, a roll file
// as it is or a score converted as vok_compiler converts it, read through
// once for its damage, and the output opened only once all is well and put
// in its place only once complete, so that a command that fails writes
// nothing.
#ifndef VOK_ROLL_COMMAND_H
#define VOK_ROLL_COMMAND_H

#include <string>

#include "input_file.h"
#include "output_file.h"
#include "roll_reader.h"
#include "roll_source.h"

struct roll_input {
  input_file in;
  roll_source source;
  roll_summary summary;   // of source.roll, which is read from its start
  const char* name = "";  // in messages: in.shown
};

// Opens |name|, a roll file or a score, and reads it through. False, after
// the messages and with nothing left open, for a file that cannot be read,
// a score with errors ("vok: NAME: a score with errors, |not_done| ('vok
// check' shows them)") and a damaged roll (its errors, then "vok: NAME:
// |damaged|").
bool open_roll_input(roll_input* r, const std::string& name, const char* not_done,
                     const char* damaged);

void close_roll_input(roll_input* r);

// Opens |out| for |target| as open_output() does, never onto the input.
// Returns exit_ok, or the status after saying why it cannot be.
int open_roll_output(const roll_input& r, output_file* out, const std::string& target, bool replace,
                     bool binary, const own_kind* own = nullptr);

// Closes |r|; puts |out| in its place when |written|, saying so unless
// |quiet|, else leaves what was there and says "cannot be written". Returns
// the exit status.
int finish_roll_output(roll_input* r, output_file* out, bool written, bool quiet);

#endif  // VOK_ROLL_COMMAND_H
