// vok print: the command, which reads a roll or a score by name and writes
// the PDF of its strip at real scale beside it or where -o says.
#ifndef VOK_PRINT_COMMAND_H
#define VOK_PRINT_COMMAND_H

#include <string>

#include "profile_options.h"

namespace CLI {
class App;
}

struct print_options {
  std::string output;  // "-" for standard output; NAME.pdf beside the input when empty
  bool force = false;  // replace an existing file
  bool quiet = false;
  std::string paper = "a4";
  std::string rows_per_beat;  // as given; the score's (or 1... as timing has it) when empty
  profile_settings profile;
};

// Adds --paper, --rows-per-beat and the profile's options to |app|.
void add_print_options(CLI::App* app, print_options* options);

// Writes the PDF of the roll or score |name|. A damaged roll or a score
// with errors gets none. Returns the exit status.
int print_strips(const std::string& name, const print_options& options);

#endif  // VOK_PRINT_COMMAND_H
