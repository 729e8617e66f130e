// The converter driver: one run of vok_compiler, from its command line to the
// final wait for Enter, on the core of conversion.h.
#ifndef VOK_COMPILER_H
#define VOK_COMPILER_H

#include "conversion.h"

// Exit statuses besides the two of parse_parameters().
constexpr int status_success = 0;
constexpr int status_failure = 1;

// Checks that exactly one argument, of at most 1016 characters, was given and
// copies it into |source_name| (source_name_size bytes). Returns 0, or -1 for a
// wrong number of arguments and -2 for a name too long; before returning -1 or
// -2 it has printed the message and "Hit CR to exit" on standard error and has
// waited for Enter.
int parse_parameters(int argc, char** argv, char* source_name);

// Prints vok_compiler's message for |problem| on standard error: one or two
// lines, naming the files by |source_name| and |roll_name|.
void print_problem(const conversion_problem* problem, const char* source_name,
                   const char* roll_name);

// Flushes standard output and standard error, then reads standard input up
// to a line feed or its end.
void wait_for_enter();

// The whole run, with the arguments in UTF-8; returns the exit status.
int run_vok_compiler(int argc, char** argv);

#endif  // VOK_COMPILER_H
