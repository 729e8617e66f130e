// The exit statuses of vok, the same for every command.
#ifndef VOK_EXIT_STATUS_H
#define VOK_EXIT_STATUS_H

constexpr int exit_ok = 0;       // all went well
constexpr int exit_problem = 1;  // an input has errors, or a file could not be read or written
constexpr int exit_usage = 2;    // the command line is wrong: nothing was read or written

// The worse of two statuses.
inline int worse(int a, int b) { return a > b ? a : b; }

#endif  // VOK_EXIT_STATUS_H
