// vok check: the command, which checks scores by name or on standard input
// and reports their problems, or with --fix mends them first.
#ifndef VOK_CHECK_COMMAND_H
#define VOK_CHECK_COMMAND_H

#include <string>
#include <vector>

#include "diagnostics.h"
#include "strip_profile.h"

struct check_command_options {
  bool werror = false;  // warnings count as errors
  bool fix = false;     // make every fix, replace the score with the mended one, check again
  bool slow = false;    // every line the long way (for testing)
  strip_profile profile;
};

// Checks each of |files| ("-" for standard input), its problems given to
// |sink|, and returns the exit status: a problem for any that cannot be read
// or has errors (or warnings with werror).
int check_scores(const std::vector<std::string>& files, const problem_sink& sink,
                 const check_command_options& options);

#endif  // VOK_CHECK_COMMAND_H
