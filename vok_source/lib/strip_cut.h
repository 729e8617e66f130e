// vok cut: the strip as a drawing for laser and vinyl cutters, in
// millimetres (one unit of the SVG a millimetre). Each hole is a <circle>
// and each piece of strip the closed path of its outline, cut in red
// hairlines; the note names, row numbers and join marks are engraved in
// blue. The strip is cut into pieces no longer than the cutter's bed, each
// ending between two rows where no hole is touched, laid out side by side.
// The beam's kerf is allowed for: a hole's path lies half the kerf inside
// the hole and the outline's half the kerf outside the strip, so that what
// remains has the profile's sizes. The roll is read row by row, twice (a
// plan, then the drawing), and the memory is one piece's rows at most.
#ifndef VOK_STRIP_CUT_H
#define VOK_STRIP_CUT_H

#include <cstdio>
#include <string>

#include "strip_profile.h"

struct cut_options {
  strip_profile profile;
  int rows_per_beat = 1;  // a row is the profile's beat divided by this
  double bed = 300;       // the longest piece, outline and kerf included
  double kerf = 0;        // the width of the beam's cut
};

// The limits of the two options, in millimetres.
constexpr double shortest_bed = 10;
constexpr double longest_bed = 2000;
constexpr double widest_kerf = 1;

// The pieces a roll is cut into: the first pass's findings.
struct cut_plan {
  long rows = 0;
  long holes = 0;
  long pieces = 0;
  long longest = 0;    // the most rows of one piece
  long stuck_row = 0;  // not 0: no place to end the piece that starts here
};

// Whether |options| can be drawn: a row no longer than the bed holds, a kerf
// narrower than a hole. False with the reason in |why|.
bool cut_options_fit(const cut_options& options, std::string* why);

// Reads the roll open as |roll| (named |name|; its problems are not
// reported: the caller has read it whole before) and plans its pieces;
// rewinds it. False when some piece has no place to end (|plan->stuck_row|).
bool plan_cut(std::FILE* roll, const char* name, const cut_options& options, cut_plan* plan);

// Writes the drawing of the roll open as |roll|, named |header| in the
// drawing, as planned by plan_cut(), to |svg|.
void draw_cut(std::FILE* roll, const char* name, const std::string& header,
              const cut_options& options, const cut_plan& plan, std::FILE* svg);

#endif  // VOK_STRIP_CUT_H
