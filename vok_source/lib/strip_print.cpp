#include "strip_print.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "pdf_writer.h"
#include "roll_reader.h"

namespace {

// The page's bands, in millimetres.
constexpr double margin = 10;         // around everything
constexpr double title_line = 15;     // the title's baseline, from the top
constexpr double label_line = 20;     // the first row and join above each piece
constexpr double piece_top = 26;      // a piece's first row
constexpr double below_piece = 7;     // its last row and join below it
constexpr double foot = 14;           // the scale bar and the words on feeding
constexpr double gutter = 7;          // between pieces, where the bar numbers go
constexpr double points = 72 / 25.4;  // a millimetre

// Drawing in millimetres from the page's top left corner.
struct pen {
  pdf_writer* pdf;
  double height;  // the page's, in millimetres
  double x(double mm) const { return mm * points; }
  double y(double mm) const { return (height - mm) * points; }
};

void line(const pen& p, double x1, double y1, double x2, double y2, double width, double grey) {
  pdf_line(p.pdf, p.x(x1), p.y(y1), p.x(x2), p.y(y2), width * points, grey);
}

void text(const pen& p, double x, double y, double size, const std::string& words, double grey) {
  pdf_text(p.pdf, p.x(x), p.y(y), size, words, grey);
}

// |words| cut to |width| millimetres at |size| points, with "..." where cut.
std::string fitted(std::string words, double size, double width) {
  if (pdf_text_width(words, size) <= width * points) return words;
  while (!words.empty() && pdf_text_width(words + "...", size) > width * points) {
    // The whole of the last UTF-8 character: its continuation bytes, then its first.
    while (!words.empty() && (static_cast<unsigned char>(words.back()) & 0xC0) == 0x80)
      words.pop_back();
    if (!words.empty()) words.pop_back();
  }
  return words + "...";
}

bool read_millimetres(const std::string& text, double low, double high, double* value) {
  if (text.empty() || text.size() > 12 ||
      text.find_first_not_of("0123456789.") != std::string::npos)
    return false;
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return *end == '\0' && *value >= low && *value <= high;
}

struct printing {
  pen p{nullptr, 0};
  const print_plan* plan;
  const strip_profile* profile;
  const timing* time;
  std::string title;
  long rows;   // in the roll
  long pages;  // to print
  std::size_t next_bar = 0;
};

void begin_page(printing* w, long page) {
  const paper_size& paper = w->plan->paper;
  pdf_begin_page(w->p.pdf, paper.width * points, paper.height * points);
  const pen& p = w->p;
  text(p, margin, title_line, 11, fitted(w->title, 11, paper.width - 2 * margin), 0);
  // The scale bar, and what to do with the strip.
  const double bar_top = paper.height - margin - 7;
  pdf_fill_rectangle(p.pdf, p.x(margin), p.y(bar_top + 1), 50 * points, 1 * points, 0);
  text(p, margin + 52, bar_top + 1, 7,
       "50 mm: print at 100% (actual size), then this bar measures 50 mm", 0);
  text(p, margin, paper.height - margin - 1, 7,
       "Cut along the black lines; splice each join to the join of the same number. "
       "Feed row 1 first, the way the arrows point.",
       0.2);
  const std::string number = "page " + std::to_string(page + 1) + " of " + std::to_string(w->pages);
  text(p, paper.width - margin - pdf_text_width(number, 7) / points, paper.height - margin - 1, 7,
       number, 0.2);
}

// The piece |piece| (from 0), rows |first| to |first| + |count| - 1, in the
// column |column| of its page: everything but its holes.
void draw_piece(printing* w, long piece, long first, long count, int column) {
  const pen& p = w->p;
  const print_plan& plan = *w->plan;
  const strip_profile& profile = *w->profile;
  const double left = plan.left + column * plan.column;
  const double top = plan.top;
  const double bottom = top + static_cast<double>(count) * plan.row;
  const double right = left + profile.width;
  // Lanes, then beats and bars, then the outline over them.
  for (int k = 0; k < note_count; ++k) {
    const double x = left + lane_centre(profile, k);
    line(p, x, top, x, bottom, 0.1, 0.7);
  }
  const int per_beat = w->time->rows_per_beat > 0 ? w->time->rows_per_beat : 1;
  for (long r = first + 1; r < first + count; ++r)
    if (r % per_beat == 0) {
      const double y = top + static_cast<double>(r - first) * plan.row;
      line(p, left, y, right, y, 0.1, 0.55);
    }
  const std::vector<bar_start>& bars = w->time->bars;
  while (w->next_bar < bars.size() && bars[w->next_bar].row < first) ++w->next_bar;
  for (; w->next_bar < bars.size() && bars[w->next_bar].row < first + count; ++w->next_bar) {
    const bar_start& bar = bars[w->next_bar];
    const double y = top + static_cast<double>(bar.row - first) * plan.row;
    if (bar.row > first) line(p, left, y, right, y, 0.3, 0.35);
    const std::string number = std::to_string(bar.bar);
    text(p, left - 0.8 - pdf_text_width(number, 5) / points, y + 1.6, 5, number, 0.35);
  }
  // The outline's stroke lies outside the strip: its inner edge is the cut.
  const double stroke = 0.15;
  pdf_stroke_rectangle(p.pdf, p.x(left - stroke / 2), p.y(bottom + stroke / 2),
                       (profile.width + stroke) * points, (bottom - top + stroke) * points,
                       stroke * points, 0);
  // The note names, upright along their lanes, centred on them.
  const double size = std::fmin(5, profile.lane_pitch * points * 0.9);
  for (int k = 0; k < note_count; ++k)
    pdf_text(p.pdf, p.x(left + lane_centre(profile, k)) + 0.36 * size, p.y(top - 1), size,
             note_table[k], 0, true);
  // The first row and the join above, the last row and the join below.
  const bool last = first + count >= w->rows;
  const std::string head = "row " + std::to_string(first + 1) + "   " +
                           (piece == 0 ? std::string("start") : "join " + std::to_string(piece));
  const std::string tail = "row " + std::to_string(first + count) + "   " +
                           (last ? std::string("end") : "join " + std::to_string(piece + 1));
  text(p, left, label_line, 7, head, 0);
  text(p, left, bottom + 4, 7, tail, 0);
  // The feed direction: an arrow to the piece's start.
  const double tip[6] = {p.x(right - 2),  p.y(label_line - 3), p.x(right - 3.5),
                         p.y(label_line), p.x(right - 0.5),    p.y(label_line)};
  pdf_fill_triangle(p.pdf, tip, 0);
  text(p, right - 4.5 - pdf_text_width("feed", 7) / points, label_line, 7, "feed", 0);
}

}  // namespace

bool read_paper(const std::string& text, paper_size* paper, std::string* why) {
  std::string lower;
  for (const char c : text) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower == "a4") {
    *paper = paper_size{210, 297};
    return true;
  }
  if (lower == "letter") {
    *paper = paper_size{215.9, 279.4};
    return true;
  }
  const std::size_t x = lower.find('x');
  paper_size read;
  if (x != std::string::npos && read_millimetres(lower.substr(0, x), 100, 2000, &read.width) &&
      read_millimetres(lower.substr(x + 1), 100, 2000, &read.height)) {
    *paper = read;
    return true;
  }
  *why =
      "--paper takes a4, letter or WIDTHxHEIGHT in millimetres, each from 100 to 2000 (as in "
      "210x297)";
  return false;
}

bool plan_print(const paper_size& paper, const strip_profile& profile, int rows_per_beat,
                print_plan* plan, std::string* why) {
  print_plan made;
  made.paper = paper;
  made.row = row_pitch(profile, rows_per_beat);
  made.column = profile.width + gutter;
  made.across =
      static_cast<int>(std::floor((paper.width - 2 * margin + gutter) / made.column + 1e-9));
  const double length = paper.height - margin - foot - below_piece - piece_top;
  made.rows_per_piece = static_cast<long>(std::floor(length / made.row + 1e-9));
  if (made.across < 1 || made.rows_per_piece < 1) {
    *why = "a page of " + pdf_number(paper.width) + " by " + pdf_number(paper.height) +
           " mm holds no piece of a strip " + pdf_number(profile.width) + " mm wide with rows " +
           pdf_number(made.row) + " mm long";
    return false;
  }
  made.left = (paper.width - (made.across * made.column - gutter)) / 2;
  made.top = piece_top;
  *plan = made;
  return true;
}

bool write_print(std::FILE* roll, const char* name, const roll_summary& summary, const timing& time,
                 const strip_profile& profile, const print_plan& plan, std::FILE* out) {
  pdf_writer pdf;
  pdf_start(&pdf, out);
  printing w;
  w.p = pen{&pdf, plan.paper.height};
  w.plan = &plan;
  w.profile = &profile;
  w.time = &time;
  w.title = summary.header;
  w.rows = summary.rows;
  const long per_page = plan.rows_per_piece * plan.across;
  w.pages = summary.rows == 0 ? 1 : (summary.rows + per_page - 1) / per_page;
  if (summary.rows == 0) {
    begin_page(&w, 0);
    text(w.p, plan.left, piece_top, 7, "The roll has no rows.", 0);
    pdf_end_page(&pdf);
  }
  roll_reader reader;
  start_roll(&reader, roll, name, count_only);
  char row[row_length];
  long r = 0;
  const double radius = profile.hole / 2;
  for (; r < summary.rows && next_roll_row(&reader, row); ++r) {
    const long in_page = r % per_page;
    const int column = static_cast<int>(in_page / plan.rows_per_piece);
    const long at = in_page % plan.rows_per_piece;
    if (in_page == 0) {
      if (r > 0) pdf_end_page(&pdf);
      begin_page(&w, r / per_page);
    }
    if (at == 0)
      draw_piece(&w, r / plan.rows_per_piece, r, std::min(plan.rows_per_piece, summary.rows - r),
                 column);
    const double left = plan.left + column * plan.column;
    const double y = plan.top + (static_cast<double>(at) + 0.5) * plan.row;
    for (int k = 0; k < note_count; ++k)
      if (has_note(row, k))
        pdf_fill_disc(&pdf, w.p.x(left + lane_centre(profile, k)), w.p.y(y), radius * points, 0);
  }
  if (r > 0) pdf_end_page(&pdf);
  std::rewind(roll);
  return pdf_finish(&pdf, summary.header) && r == summary.rows;
}
