// A small PDF writer: PDF 1.4 with the standard Helvetica font (not
// embedded), pages written one at a time to a stream, so that the memory it
// needs is one page's content and eight bytes an object, whatever the number
// of pages. Its bytes depend on what is drawn alone: no dates, no
// compression, the same on every platform. Coordinates are in points, from
// the page's lower left corner.
#ifndef VOK_PDF_WRITER_H
#define VOK_PDF_WRITER_H

#include <cstdio>
#include <string>
#include <vector>

struct pdf_writer {
  std::FILE* out = nullptr;
  long long written = 0;           // bytes so far: the offsets of the objects
  std::vector<long long> offsets;  // by object number, from 1
  std::string content;             // the page being drawn
  double width = 0, height = 0;    // of the page being drawn
  int pages = 0;
  bool failed = false;  // a write failed
};

// Starts the document on |out| (written from its start, binary).
void pdf_start(pdf_writer* pdf, std::FILE* out);

// Starts a page of |width| by |height| points.
void pdf_begin_page(pdf_writer* pdf, double width, double height);

// Drawing on the page, grey from 0 (black) to 1 (white), widths in points.
void pdf_line(pdf_writer* pdf, double x1, double y1, double x2, double y2, double line_width,
              double grey);
void pdf_stroke_rectangle(pdf_writer* pdf, double x, double y, double width, double height,
                          double line_width, double grey);
void pdf_fill_rectangle(pdf_writer* pdf, double x, double y, double width, double height,
                        double grey);
void pdf_fill_disc(pdf_writer* pdf, double x, double y, double radius, double grey);
// A filled triangle.
void pdf_fill_triangle(pdf_writer* pdf, const double xy[6], double grey);
// |text| (UTF-8; what Helvetica's Latin-1 part lacks shows as '?') from
// (x, y) on its baseline, at |size| points, turned a quarter anticlockwise
// when |upward|.
void pdf_text(pdf_writer* pdf, double x, double y, double size, const std::string& text,
              double grey, bool upward = false);

// The width of |text| in Helvetica at |size| points.
double pdf_text_width(const std::string& text, double size);

// Writes the page drawn since pdf_begin_page().
void pdf_end_page(pdf_writer* pdf);

// Ends the document, titled |title| (UTF-8) in its information. False when
// a write failed, now or before.
bool pdf_finish(pdf_writer* pdf, const std::string& title);

// A number as the content has it: at most three decimals, no trailing zeros.
std::string pdf_number(double value);

#endif  // VOK_PDF_WRITER_H
