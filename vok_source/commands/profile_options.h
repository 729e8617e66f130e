// The strip's profile on a command line: --width, --lane-pitch, --beat,
// --hole and --repeat (millimetres) and --profile FILE (a JSON profile),
// for every command that draws or checks at real scale. The file is read
// first and the figures given on the line go over it.
#ifndef VOK_PROFILE_OPTIONS_H
#define VOK_PROFILE_OPTIONS_H

#include <string>

#include "strip_profile.h"

namespace CLI {
class App;
}

// The options as given: empty when not.
struct profile_settings {
  std::string figures[profile_figure_count];  // in the order of profile_figures
  std::string file;
};

// Adds the six options to |app|, which stores them in |settings|.
void add_profile_options(CLI::App* app, profile_settings* settings);

// Sets |profile| (the defaults as it comes) from |settings|. Returns the
// exit status: exit_ok; exit_usage after "vok: COMMAND: WHY" for a figure
// out of its limits or a strip that does not hold the 30 lanes; exit_problem
// after the message for a profile file that cannot be read or is not a
// profile.
int apply_profile_options(const profile_settings& settings, const char* command,
                          strip_profile* profile);

#endif  // VOK_PROFILE_OPTIONS_H
