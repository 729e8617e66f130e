#include "svg.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "note_names.h"
#include "roll_reader.h"

namespace {

// The strip: 30 lanes side by side, G1 at the left, the rows going down.
constexpr int lane_width = 16;
constexpr int row_height = 12;
constexpr int left = 48;    // room for the row numbers
constexpr int top = 64;     // the title and the note names
constexpr int bottom = 40;  // the note names again
constexpr int right = 16;
constexpr int strip_width = note_count * lane_width;

// How a picture begins, and the attribute of its svg element by which
// is_picture() knows it.
const char picture_opening[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
const char first_row_attribute[] = "\" data-first-row=\"";

}  // namespace

const picture_geometry geometry = {left, top, lane_width, row_height};

bool is_picture(const char* head, std::size_t size) {
  const std::size_t opening = sizeof picture_opening - 1;
  if (size < opening || std::memcmp(head, picture_opening, opening) != 0) return false;
  const char* line = head + opening;
  const char* line_end = static_cast<const char*>(std::memchr(line, '\n', size - opening));
  const std::size_t length = line_end ? static_cast<std::size_t>(line_end - line) : size - opening;
  const std::string element(line, length);
  return element.find(first_row_attribute) != std::string::npos;
}

std::string xml_text(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c == '&')
        out += "&amp;";
      else if (c == '<')
        out += "&lt;";
      else if (c == '>')
        out += "&gt;";
      else if (c == '"')
        out += "&quot;";
      else if (c == '\'')
        out += "&apos;";
      else if (c < 0x20 || c == 0x7f)
        out += "\xEF\xBF\xBD";
      else
        out += static_cast<char>(c);
      ++i;
      continue;
    }
    // A whole, shortest UTF-8 sequence of a character XML allows, or one U+FFFD.
    std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    bool good = n > 0 && c < 0xF5 && c != 0xC0 && c != 0xC1 && i + n <= text.size();
    for (std::size_t j = 1; good && j < n; ++j)
      good = (static_cast<unsigned char>(text[i + j]) & 0xC0) == 0x80;
    if (good) {
      const unsigned char d = static_cast<unsigned char>(text[i + 1]);
      if ((c == 0xE0 && d < 0xA0) || (c == 0xF0 && d < 0x90) || (c == 0xF4 && d >= 0x90) ||
          (c == 0xED && d >= 0xA0) ||
          (c == 0xEF && d == 0xBF && n == 3 && static_cast<unsigned char>(text[i + 2]) >= 0xBE))
        good = false;  // overlong, beyond U+10FFFF, a surrogate, or U+FFFE and U+FFFF
    }
    if (good) {
      out.append(text, i, n);
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

namespace {

void draw_note_names(std::FILE* out, int y) {
  for (int k = 0; k < note_count; ++k) {
    const int x = left + k * lane_width + lane_width / 2;
    std::fprintf(out, "<text class=\"name%s\" x=\"%d\" y=\"%d\">%.1s%s</text>\n",
                 is_sharp(k) ? " sharp" : "", x, y, note_table[k], is_sharp(k) ? "#" : "");
    if (k == 0 || starts_octave(k))
      std::fprintf(out, "<text class=\"octave\" x=\"%d\" y=\"%d\">%c</text>\n", x, y + 11,
                   note_octave(k));
  }
}

}  // namespace

void draw_picture(std::FILE* file, const char* name, const roll_summary& summary,
                  const row_range& range, std::FILE* svg, const picture_marks* marks) {
  long shown = 0;
  if (summary.rows >= range.first) {
    const long last = range.last < 0 || range.last > summary.rows ? summary.rows : range.last;
    shown = last - range.first + 1;
  }
  const long width = left + strip_width + right;
  const long height = top + shown * row_height + bottom;
  const std::string title = xml_text(summary.header);
  std::fprintf(
      svg,
      "%s%ld\" height=\"%ld\" "
      "viewBox=\"0 0 %ld %ld\" data-rows=\"%ld%s%ld\">\n"
      "<title>%s</title>\n"
      "<style>text{font-family:sans-serif;font-size:9px;text-anchor:middle;fill:#333}"
      ".title{font-size:14px;text-anchor:start;font-weight:bold}"
      ".number{text-anchor:end}.sharp{fill:#666}.octave{fill:#999}"
      ".lane{fill:#fbf6e9}.black{fill:#e4dccb}"
      ".edge{fill:none;stroke:#8a7a5a}"
      ".holes path{fill:none;stroke:#1a1a1a;stroke-width:9;stroke-linecap:round}</style>\n",
      picture_opening, width, height, width, height, shown, first_row_attribute, range.first,
      title.c_str());
  std::fprintf(svg, "<rect width=\"%ld\" height=\"%ld\" fill=\"#ffffff\"/>\n", width, height);
  std::fprintf(svg, "<text class=\"title\" x=\"%d\" y=\"20\">%s%s</text>\n", left, title.c_str(),
               summary.complete ? "" : " (unfinished)");
  for (int k = 0; k < note_count; ++k)
    std::fprintf(svg, "<rect class=\"lane%s\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%ld\"/>\n",
                 is_sharp(k) ? " black" : "", left + k * lane_width, top, lane_width,
                 shown * row_height);
  std::fprintf(svg, "<rect class=\"edge\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%ld\"/>\n", left,
               top, strip_width, shown * row_height);
  draw_note_names(svg, top - 18);
  draw_note_names(svg, top + static_cast<int>(shown * row_height) + 14);

  // The holes of the eight rows between two row numbers are one path: a dot
  // for each (a line of no length with round ends, as wide as a hole), each
  // placed from the one before it. The path names its first row; a hole's
  // row and note are where its dot is.
  roll_reader roll;
  start_roll(&roll, file, name, count_only);
  char row[row_length];
  long place = 0;
  if (marks)
    std::fputs("<style>.fault{fill:#f3c4b8}.beat{fill:#d3c8ad}.bar{fill:#6d5d3d}</style>\n", svg);
  std::size_t next_fault = 0;
  std::size_t next_bar = 0;
  std::fputs("<g class=\"holes\">\n", svg);
  std::string dots;
  long dots_row = 0;  // the first row of the path being gathered
  long x = 0;         // and its last dot, for moves relative to it
  long y = 0;
  const auto put_dots = [&]() {
    if (!dots.empty())
      std::fprintf(svg, "<path data-row=\"%ld\" d=\"%s\"/>\n", dots_row, dots.c_str());
    dots.clear();
  };
  while (next_roll_row(&roll, row)) {
    if (!in_range(range, roll.rows)) continue;
    const long row_top = top + place * row_height;
    if ((roll.rows - 1) % 8 == 0 || place == 0) {
      put_dots();
      dots_row = roll.rows;
    }
    if ((roll.rows - 1) % 8 == 0)
      std::fprintf(svg, "<text class=\"number\" x=\"%d\" y=\"%ld\">%ld</text>\n", left - 6,
                   row_top + row_height - 3, roll.rows);
    if (marks) {
      const std::vector<long>& faulty = marks->faulty;
      while (next_fault < faulty.size() && faulty[next_fault] < roll.rows) ++next_fault;
      if (next_fault < faulty.size() && faulty[next_fault] == roll.rows)
        std::fprintf(svg,
                     "<rect class=\"fault\" data-row=\"%ld\" x=\"%d\" y=\"%ld\" width=\"%d\" "
                     "height=\"%d\"/>\n",
                     roll.rows, left, row_top, strip_width, row_height);
      // A bar's line, or a beat's, along the top of its first row.
      const std::vector<long>& bars = marks->bars;
      while (next_bar < bars.size() && bars[next_bar] < roll.rows) ++next_bar;
      const char* line = nullptr;
      if (next_bar < bars.size() && bars[next_bar] == roll.rows)
        line = "bar";
      else if (marks->rows_per_beat > 0 && (roll.rows - 1) % marks->rows_per_beat == 0)
        line = "beat";
      if (line)
        std::fprintf(svg,
                     "<rect class=\"%s\" data-row=\"%ld\" x=\"%d\" y=\"%ld\" width=\"%d\" "
                     "height=\"1\"/>\n",
                     line, roll.rows, left, row_top, strip_width);
    }
    const long cy = row_top + row_height / 2;
    for (int k = 0; k < note_count; ++k) {
      if (!has_note(row, k)) continue;
      const long cx = left + k * lane_width + lane_width / 2;
      char dot[48];
      if (dots.empty())
        std::snprintf(dot, sizeof dot, "M%ld %ldh0", cx, cy);
      else
        std::snprintf(dot, sizeof dot, "m%ld %ldh0", cx - x, cy - y);
      dots += dot;
      x = cx;
      y = cy;
    }
    ++place;
  }
  put_dots();
  std::fputs("</g>\n</svg>\n", svg);
}
