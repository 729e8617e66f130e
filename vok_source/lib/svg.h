// vok svg: a picture of the roll as the strip itself.
#ifndef VOK_SVG_H
#define VOK_SVG_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "row_range.h"

// The picture's geometry, in its pixels: the strip's lanes, left to right
// from G-1, start at |left|; row 1 at |top|.
struct picture_geometry {
  int left;
  int top;
  int lane_width;
  int row_height;
};
extern const picture_geometry geometry;

struct roll_summary;

// |text| for XML: the five special characters escaped, control characters and
// bytes that are not UTF-8 replaced, so that a drawing is always valid.
std::string xml_text(const std::string& text);

// What the page marks on a picture, from the score beside it.
struct picture_marks {
  std::vector<long> faulty;  // rows at fault (from 1, in order)
  int rows_per_beat = 0;     // a thin line above each beat's first row when not 0
  std::vector<long> bars;    // rows (from 1, in order) that start a bar: a line above each
};

// Writes the picture of the roll open as |file| (named |name| in messages,
// |summary| from summarize_roll()) to |svg|, the rows in |range|, with
// |marks| when given.
void draw_picture(std::FILE* file, const char* name, const roll_summary& summary,
                  const row_range& range, std::FILE* svg, const picture_marks* marks = nullptr);

// True when the |size| bytes at |head| begin as draw_picture() begins a
// picture: the XML declaration, then the svg element with the rows it shows.
bool is_picture(const char* head, std::size_t size);

#endif  // VOK_SVG_H
