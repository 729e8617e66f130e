// vok diff: the command, which compares two rolls or scores by name, row by
// row, on standard output.
#ifndef VOK_DIFF_COMMAND_H
#define VOK_DIFF_COMMAND_H

#include <string>

struct diff_command_options {
  bool colour = false;  // additions in green, removals in red
  bool stat = false;    // only the summary: how many rows and notes differ
};

// Compares the rolls or scores |a| and |b| and prints how they differ.
// Returns 0 when they are the same, 1 when they differ, 2 on trouble (as
// diff has it).
int diff_files(const std::string& a, const std::string& b, const diff_command_options& options);

#endif  // VOK_DIFF_COMMAND_H
