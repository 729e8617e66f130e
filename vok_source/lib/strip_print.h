// vok print: a roll at the real scale of its strip, on pages to print at
// 100% and punch by hand. Each page holds as many pieces of the strip side
// by side as fit, each ending between two rows, with its cut outline, lanes,
// beats, bars, holes, note names, first and last rows and the joins that say
// which piece is spliced to which; the title, the feed direction and a scale
// bar of 50 mm on every page.
#ifndef VOK_STRIP_PRINT_H
#define VOK_STRIP_PRINT_H

#include <cstdio>
#include <string>

#include "score_timing.h"
#include "strip_profile.h"

struct roll_summary;

// A sheet of paper, in millimetres, upright.
struct paper_size {
  double width = 210;
  double height = 297;
};

// Reads "a4", "letter" or WIDTHxHEIGHT in millimetres ("210x297", each from
// 100 to 2000) into |paper|; false, with the reason in |why|, for anything
// else.
bool read_paper(const std::string& text, paper_size* paper, std::string* why);

// Where the pieces go on a page, in millimetres from its top left corner.
struct print_plan {
  paper_size paper;
  double row = 0;  // the length of a row along the strip
  int across = 0;  // pieces side by side on a page
  long rows_per_piece = 0;
  double left = 0;    // the first piece's left edge
  double column = 0;  // from one piece's left edge to the next one's
  double top = 0;     // a piece's first row starts here
};

// Plans the pages for |paper| and the strip of |profile| at |rows_per_beat|;
// false, with the reason in |why|, when not one piece of a row fits.
bool plan_print(const paper_size& paper, const strip_profile& profile, int rows_per_beat,
                print_plan* plan, std::string* why);

// Writes the PDF of the roll open as |roll| (named |name|; |summary| from
// summarize_roll(), without errors), its bars from |time|, as |plan| lays it
// out, to |out|. One page is held at a time. False when a write failed.
bool write_print(std::FILE* roll, const char* name, const roll_summary& summary, const timing& time,
                 const strip_profile& profile, const print_plan& plan, std::FILE* out);

#endif  // VOK_STRIP_PRINT_H
