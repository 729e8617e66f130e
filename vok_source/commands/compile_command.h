// vok compile: scores into roll files, byte for byte what vok_compiler writes,
// without its banner and its wait.
#ifndef VOK_COMPILE_COMMAND_H
#define VOK_COMPILE_COMMAND_H

#include <string>
#include <vector>

struct compile_options {
  std::string output;  // -o: the roll file of a single score, "-" for standard output
  bool quiet = false;  // no "wrote" line for each roll file
  bool force = false;  // --force: replace a file that is not a roll file
};

// Converts each score into its roll file, named as vok_compiler names it
// unless |options| say otherwise. An existing roll file (or empty file) of
// that name is replaced; any other file only with --force. A score with
// errors gets the messages of vok check and no roll file; an existing file
// of that name stays as it was. Returns the exit status: the worst of all the scores'.
int compile_scores(const std::vector<std::string>& scores, const compile_options& options);

#endif  // VOK_COMPILE_COMMAND_H
