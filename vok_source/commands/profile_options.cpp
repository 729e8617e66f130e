/*
 * Makes one text option for each entry of profile_figures, and later turns the texts into a
 * strip_profile. Both functions walk the table by the same index, so settings.figures[i] belongs
 * to profile_figures[i]. The figures on the line are checked first, then the file fills in the
 * others, and the whole is tested for fit before the caller's profile changes.
 */
#include "profile_options.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <sstream>

#include "exit_status.h"
#include "input_file.h"
#include "shown_text.h"

namespace {

// "--lane-pitch" for the figure "lane_pitch".
std::string option_of(const profile_figure& f) {
  std::string option = std::string("--") + f.name;
  for (char& c : option)
    if (c == '_') c = '-';
  return option;
}

}  // namespace

void add_profile_options(CLI::App* app, profile_settings* settings) {
  for (int i = 0; i < profile_figure_count; ++i) {
    const profile_figure& f = profile_figures[i];
    const std::string option = option_of(f);
    char limits[96];
    std::snprintf(limits, sizeof limits, ", in mm (%g to %g; %g)", f.low, f.high,
                  strip_profile().*f.field);
    // The value is kept as text: an empty string tells that the option was not given, and
    // apply_profile_options() does the checking with its own message.
    app->add_option(option, settings->figures[i], std::string(f.meaning) + limits)->type_name("MM");
  }
  app->add_option("--profile", settings->file,
                  "a JSON file of the strip's figures, such as {\"width\": 70, \"beat\": 8}")
      ->type_name("FILE");
}

int apply_profile_options(const profile_settings& settings, const char* command,
                          strip_profile* profile) {
  std::string why;
  // Work is done on a copy, so that *profile stays as it came on every failure.
  strip_profile made = *profile;
  for (int i = 0; i < profile_figure_count; ++i) {
    if (settings.figures[i].empty()) continue;
    // On failure the reason must begin with the figure's name, because that many characters are
    // cut from its front and the option's name is put there.
    if (!set_profile_figure(&made, profile_figures[i], settings.figures[i], &why)) {
      // The reason names the figure as a file does: here it is the option.
      const std::string reason = why.substr(std::string(profile_figures[i].name).size());
      std::fprintf(stderr, "vok: %s: %s%s, not '%s'\n", command,
                   option_of(profile_figures[i]).c_str(), reason.c_str(),
                   shown(settings.figures[i]).c_str());
      return exit_usage;
    }
  }
  if (!settings.file.empty()) {
    input_file in;
    // One byte over the limit is enough for the reader to refuse the file.
    if (!open_input(&in, settings.file, "rb", "profile", profile_limit + 1)) return exit_problem;
    std::string text;
    char block[4096];
    std::size_t n = 0;
    // Reading stops once the text is over the limit, so a huge or endless file costs little
    // memory, and the text is still too long for read_profile() to take.
    while ((n = std::fread(block, 1, sizeof block, in.file)) > 0 && text.size() <= profile_limit)
      text.append(block, n);
    // The error flag has to be read before the file is closed.
    const bool failed = std::ferror(in.file) != 0;
    close_input(&in);
    if (failed) {
      std::fprintf(stderr, "vok: %s: cannot be read\n", in.shown.c_str());
      return exit_problem;
    }
    std::istringstream stream(text);
    // With a file given, a figure not on the line comes from here, and what *profile held for it
    // is dropped.
    strip_profile from_file;
    if (!read_profile(stream, &from_file, &why)) {
      std::fprintf(stderr, "vok: %s: %s\n", in.shown.c_str(), why.c_str());
      return exit_problem;
    }
    // The figures on the command line go over the file's.
    for (int i = 0; i < profile_figure_count; ++i)
      if (settings.figures[i].empty())
        made.*profile_figures[i].field = from_file.*profile_figures[i].field;
  }
  // Tested only after the merge, since figures that each keep their limits may still not fit
  // together.
  if (!profile_fits(made, &why)) {
    std::fprintf(stderr, "vok: %s: %s\n", command, why.c_str());
    return exit_usage;
  }
  *profile = made;
  return exit_ok;
}
