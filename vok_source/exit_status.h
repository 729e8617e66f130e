// The exit statuses of vok.
#ifndef VOK_EXIT_STATUS_H
#define VOK_EXIT_STATUS_H

constexpr int exit_ok = 0;       // all went well
constexpr int exit_problem = 1;  // an input has a problem
constexpr int exit_usage = 2;    // a usage error, or a file that cannot be read

// The worse of two statuses.
inline int worse(int a, int b) { return a > b ? a : b; }

#endif  // VOK_EXIT_STATUS_H
