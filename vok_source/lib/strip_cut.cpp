#include "strip_cut.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "note_names.h"
#include "roll_reader.h"
#include "svg.h"

namespace {

// The sheet, in millimetres: a margin around it, a band above the pieces
// for the note names, and a gap between two pieces.
constexpr double margin = 5;
constexpr double names_band = 4;
constexpr double gap = 10;
constexpr double text_size = 2;
constexpr double name_size = 1.4;
const char cut_colour[] = "#ff0000";
const char engrave_colour[] = "#0000ff";

// |value| with at most three decimals and no trailing zeros.
std::string mm(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.3f", value);
  std::size_t end = std::strlen(text);
  while (end > 0 && text[end - 1] == '0') --end;
  if (end > 0 && text[end - 1] == '.') --end;
  text[end] = '\0';
  return std::strcmp(text, "-0") == 0 ? "0" : text;
}

double row_of(const cut_options& o) { return row_pitch(o.profile, o.rows_per_beat); }

// The most rows of a piece: its outline, kerf included, within the bed.
long rows_within_bed(const cut_options& o) {
  return static_cast<long>(std::floor((o.bed - o.kerf) / row_of(o) + 1e-9));
}

// Cuts a roll into pieces as it is read: the rows of the piece being
// gathered, and as many after them as a hole near its end can reach, are
// kept; a piece ends at the last place within the bed where no hole of the
// rows on either side comes to the cut.
struct piece_cutter {
  const cut_options* options;
  long most;               // rows a piece may have
  long reach;              // rows on each side of a cut that a hole can touch
  std::vector<char> rows;  // row_length bytes a row, from |first|
  long first = 1;          // the roll's row number of the first kept row
};

void start_cutter(piece_cutter* c, const cut_options& options) {
  c->options = &options;
  c->most = rows_within_bed(options);
  c->reach = static_cast<long>(std::ceil(options.profile.hole / (2 * row_of(options)))) + 1;
  c->rows.clear();
  c->first = 1;
}

long kept(const piece_cutter& c) { return static_cast<long>(c.rows.size() / row_length); }

bool empty_row(const piece_cutter& c, long i) {
  if (i < 0 || i >= kept(c)) return true;
  return holes_of(&c.rows[static_cast<std::size_t>(i) * row_length]) == 0;
}

// Whether a cut after the first |n| kept rows misses every hole.
bool clear_cut(const piece_cutter& c, long n) {
  const double row = row_of(*c.options);
  const double radius = c.options->profile.hole / 2;
  for (long i = n - c.reach; i < n + c.reach; ++i)
    if (!empty_row(c, i) &&
        std::fabs((static_cast<double>(i) + 0.5 - static_cast<double>(n)) * row) <= radius)
      return false;
  return true;
}

// The rows of the next piece from the kept ones: all of them at the roll's
// end when they fit; 0 when no place to end it misses every hole.
long next_piece(const piece_cutter& c, bool at_end) {
  if (at_end && kept(c) <= c.most) return kept(c);
  for (long n = c.most; n >= 1; --n)
    if (clear_cut(c, n)) return n;
  return 0;
}

void drop_rows(piece_cutter* c, long n) {
  c->rows.erase(c->rows.begin(), c->rows.begin() + n * row_length);
  c->first += n;
}

// Reads the roll and hands each piece to |piece| (its first row, its rows
// and their bytes); false when a piece has no place to end, with its first
// row in |*stuck|.
template <typename Piece>
bool cut_pieces(std::FILE* file, const char* name, const cut_options& options, long* stuck,
                Piece piece) {
  piece_cutter c;
  start_cutter(&c, options);
  roll_reader roll;
  start_roll(&roll, file, name, count_only);
  char row[row_length];
  bool more = true;
  while (more || kept(c) > 0) {
    more = more && next_roll_row(&roll, row);
    if (more) {
      c.rows.insert(c.rows.end(), row, row + row_length);
      if (kept(c) < c.most + c.reach) continue;
    }
    if (kept(c) == 0) break;  // a roll without rows: no piece
    const long n = next_piece(c, !more);
    if (n == 0) {
      *stuck = c.first;
      std::rewind(file);
      return false;
    }
    piece(c.first, n, c.rows.data());
    drop_rows(&c, n);
  }
  std::rewind(file);
  return true;
}

}  // namespace

bool cut_options_fit(const cut_options& options, std::string* why) {
  if (!profile_fits(options.profile, why)) return false;
  if (options.kerf < 0 || options.kerf >= options.profile.hole || options.kerf > widest_kerf) {
    *why = "--kerf takes millimetres from 0 to " + mm(widest_kerf) + ", less than a hole (" +
           mm(options.profile.hole) + " mm)";
    return false;
  }
  if (!(options.bed >= shortest_bed && options.bed <= longest_bed)) {
    *why = "--bed takes millimetres from " + mm(shortest_bed) + " to " + mm(longest_bed);
    return false;
  }
  if (rows_within_bed(options) < 1) {
    *why = "a row of " + mm(row_of(options)) + " mm does not fit on a bed of " + mm(options.bed) +
           " mm";
    return false;
  }
  return true;
}

bool plan_cut(std::FILE* roll, const char* name, const cut_options& options, cut_plan* plan) {
  *plan = cut_plan();
  return cut_pieces(roll, name, options, &plan->stuck_row,
                    [plan](long /*first*/, long n, const char* rows) {
                      ++plan->pieces;
                      plan->rows += n;
                      if (n > plan->longest) plan->longest = n;
                      for (long i = 0; i < n; ++i) plan->holes += holes_of(rows + i * row_length);
                    });
}

void draw_cut(std::FILE* roll, const char* name, const std::string& header,
              const cut_options& options, const cut_plan& plan, std::FILE* svg) {
  const strip_profile& p = options.profile;
  const double row = row_of(options);
  const double kerf = options.kerf;
  const double pitch = p.width + kerf + gap;
  const double width =
      2 * margin + static_cast<double>(plan.pieces) * pitch - (plan.pieces > 0 ? gap : 0);
  const double height = 2 * margin + names_band + static_cast<double>(plan.longest) * row + kerf;
  const std::string title = xml_text(header);
  std::fprintf(svg,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%smm\" height=\"%smm\" "
               "viewBox=\"0 0 %s %s\" data-rows=\"%ld\" data-holes=\"%ld\" data-pieces=\"%ld\">\n"
               "<title>%s</title>\n",
               mm(width).c_str(), mm(height).c_str(), mm(width).c_str(), mm(height).c_str(),
               plan.rows, plan.holes, plan.pieces, title.c_str());
  std::fprintf(svg,
               "<g class=\"engrave\" fill=\"%s\" stroke=\"none\" font-family=\"sans-serif\" "
               "font-size=\"%s\"><text x=\"%s\" y=\"%s\">%s</text></g>\n",
               engrave_colour, mm(3).c_str(), mm(margin).c_str(), mm(margin - 1).c_str(),
               title.c_str());
  const double top = margin + names_band + kerf / 2;  // the strip's first row starts here
  long index = 0;
  long stuck = 0;
  cut_pieces(roll, name, options, &stuck, [&](long first, long n, const char* rows) {
    const double left = margin + kerf / 2 + static_cast<double>(index) * pitch;
    const double length = static_cast<double>(n) * row;
    ++index;
    std::fprintf(svg,
                 "<g class=\"piece\" data-piece=\"%ld\" data-first-row=\"%ld\" data-rows=\"%ld\">\n"
                 "<g class=\"cut\" fill=\"none\" stroke=\"%s\" stroke-width=\"0.1\">\n"
                 "<path class=\"outline\" d=\"M%s %sh%sv%sh-%sz\"/>\n",
                 index, first, n, cut_colour, mm(left - kerf / 2).c_str(),
                 mm(top - kerf / 2).c_str(), mm(p.width + kerf).c_str(), mm(length + kerf).c_str(),
                 mm(p.width + kerf).c_str());
    const std::string radius = mm(p.hole / 2 - kerf / 2);
    for (long i = 0; i < n; ++i) {
      const char* r = rows + i * row_length;
      const std::string cy = mm(top + (static_cast<double>(i) + 0.5) * row);
      for (int k = 0; k < note_count; ++k)
        if (has_note(r, k))
          std::fprintf(svg, "<circle cx=\"%s\" cy=\"%s\" r=\"%s\"/>\n",
                       mm(left + lane_centre(p, k)).c_str(), cy.c_str(), radius.c_str());
    }
    std::fprintf(svg,
                 "</g>\n<g class=\"engrave\" fill=\"%s\" stroke=\"none\" "
                 "font-family=\"sans-serif\" font-size=\"%s\">\n",
                 engrave_colour, mm(text_size).c_str());
    // The note names above the piece, a row number at the left of its first
    // row and of every eighth, and at the right of its ends the join marks:
    // an arrow up to the piece before it, down to the one after it.
    for (int k = 0; k < note_count; ++k) {
      const bool sharp = is_sharp(k);
      std::fprintf(svg,
                   "<text class=\"name\" x=\"%s\" y=\"%s\" font-size=\"%s\" "
                   "text-anchor=\"middle\">%.1s%s%s</text>\n",
                   mm(left + lane_centre(p, k)).c_str(), mm(top - kerf / 2 - 1).c_str(),
                   mm(name_size).c_str(), note_table[k], sharp ? "#" : "",
                   starts_octave(k) ? std::string(1, note_octave(k)).c_str() : "");
    }
    const double lanes_left = left + lane_centre(p, 0) - p.hole / 2 - 0.3;
    const double lanes_right = left + lane_centre(p, note_count - 1) + p.hole / 2 + 0.3;
    for (long i = 0; i < n; ++i) {
      const long number = first + i;
      if (i == 0 || (number - 1) % 8 == 0)
        std::fprintf(svg, "<text class=\"row\" x=\"%s\" y=\"%s\" text-anchor=\"end\">%ld</text>\n",
                     mm(lanes_left).c_str(),
                     mm(top + (static_cast<double>(i) + 0.5) * row + text_size * 0.35).c_str(),
                     number);
    }
    if (index > 1)
      std::fprintf(svg, "<text class=\"join\" x=\"%s\" y=\"%s\">\xE2\x86\x91%ld</text>\n",
                   mm(lanes_right).c_str(), mm(top + text_size).c_str(), index - 1);
    if (index < plan.pieces)
      std::fprintf(svg, "<text class=\"join\" x=\"%s\" y=\"%s\">\xE2\x86\x93%ld</text>\n",
                   mm(lanes_right).c_str(), mm(top + length - 0.5).c_str(), index + 1);
    std::fputs("</g>\n</g>\n", svg);
  });
  std::fputs("</svg>\n", svg);
}
