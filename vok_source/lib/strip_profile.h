// The strip a roll is punched into, in millimetres: one profile serves every
// drawing at real scale (vok print, vok cut, the page) and the comb's limit
// in the check and the import. The defaults are the usual 30-note strip; a
// profile may be read from a small JSON file that owners of other strips
// share, such as {"width": 70, "lane_pitch": 2, "beat": 8}.
// The repeat figure is half a beat: on the usual strip a note a quarter beat
// after the same note is not played (docs/guide.md, the comb's limit, gives the
// source).
#ifndef VOK_STRIP_PROFILE_H
#define VOK_STRIP_PROFILE_H

#include <cstddef>
#include <istream>
#include <string>

struct strip_profile {
  double width = 70;      // across the strip, edge to edge
  double lane_pitch = 2;  // between the centres of two neighbouring lanes
  double beat = 8;        // along the strip, for one beat
  double hole = 1.8;      // across a hole
  double repeat = 4;      // the least distance at which a tooth sounds again
};

// One figure of a profile: its name in a file and on the command line
// (--NAME), its limits and its place in the struct.
struct profile_figure {
  const char* name;
  const char* meaning;
  double low, high;
  double strip_profile::*field;
};

// Every figure, in the order a profile file lists them.
extern const profile_figure profile_figures[5];
constexpr int profile_figure_count = 5;

// Sets |figure| of |profile| from |text|, a number in millimetres within the
// figure's limits; false, with the reason in |why|, for anything else.
bool set_profile_figure(strip_profile* profile, const profile_figure& figure,
                        const std::string& text, std::string* why);

// The most bytes a profile may have.
constexpr std::size_t profile_limit = std::size_t{64} * 1024;

// Reads the JSON object in |in| over |profile|: each member one of the
// figures by name, a number within its limits; members left out keep their
// value. At most profile_limit bytes are read, and a NUL byte is refused.
// False, with the reason in |why| (names from the file escaped), when the
// text is not such an object or the strip it gives cannot hold 30 lanes.
bool read_profile(std::istream& in, strip_profile* profile, std::string* why);

// Whether the 30 lanes and their holes fit across the strip, and the holes
// of neighbouring lanes and rows stay apart; false with the reason in |why|.
bool profile_fits(const strip_profile& profile, std::string* why);

// The distance from the strip's left edge to the centre of lane |note|
// (0 for G-1, 29 for C-4): the lanes are centred on the strip.
double lane_centre(const strip_profile& profile, int note);

// The length of one row along the strip (row_pitch, as roll_output.h has
// row_length for the characters of a row), for |rows_per_beat| rows a beat.
double row_pitch(const strip_profile& profile, int rows_per_beat);

// The profile as the JSON object read_profile reads, one figure a line.
std::string profile_text(const strip_profile& profile);

#endif  // VOK_STRIP_PROFILE_H
