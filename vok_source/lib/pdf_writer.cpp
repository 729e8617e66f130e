/*
 * Builds each page as a string of drawing operators and writes it out when the page ends, while
 * recording the byte offset of every object. The calls must run pdf_start(), then
 * pdf_begin_page(), drawing and pdf_end_page() for each page, then pdf_finish(). The page list,
 * catalog, font and information objects come last, under numbers reserved at the start, because
 * the page count is known only then. A write error is remembered in the writer and reported by
 * pdf_finish(), so the calls between need no checks.
 */
#include "pdf_writer.h"

#include <cmath>

namespace {

// Objects 1 to 4; each page is two more, its content and the page itself.
constexpr int catalog_object = 1;
// Pages name this object as their parent before it is written; a PDF reference needs only the
// number, and the offset table resolves it.
constexpr int pages_object = 2;
constexpr int font_object = 3;
constexpr int info_object = 4;
constexpr int first_page_object = 5;

// Helvetica's widths, in thousandths of the size, of the characters 32 to 126.
const short helvetica_widths[95] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333,  278, 278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667,
    611, 778, 722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667,  611, 722, 667, 944, 667,
    667, 611, 278, 278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278,  556, 556, 222, 222, 500,
    222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500,  500, 334, 260, 334, 584};

// And of the characters 160 to 255, Latin-1's upper half.
const short helvetica_upper_widths[96] = {
    278, 333, 556, 556, 556, 556, 260,  556, 333, 737, 370, 556, 584, 333, 737, 333,
    400, 584, 333, 333, 333, 556, 537,  278, 333, 333, 365, 556, 834, 834, 834, 611,
    667, 667, 667, 667, 667, 667, 1000, 722, 667, 667, 667, 667, 278, 278, 278, 278,
    722, 722, 778, 778, 778, 778, 778,  584, 778, 722, 722, 722, 722, 667, 667, 611,
    556, 556, 556, 556, 556, 556, 889,  500, 556, 556, 556, 556, 278, 278, 278, 278,
    556, 556, 556, 556, 556, 556, 556,  584, 611, 556, 556, 556, 556, 500, 556, 500};

void put(pdf_writer* pdf, const std::string& text) {
  // After one failure nothing more is written and the byte count stands still, so later offsets
  // mean nothing; pdf_finish() then returns false.
  if (pdf->failed) return;
  if (std::fwrite(text.data(), 1, text.size(), pdf->out) != text.size()) pdf->failed = true;
  pdf->written += static_cast<long long>(text.size());
}

// Must come directly before the object's own bytes, as the current byte count becomes its offset.
// Numbers may come in any order; the table grows to fit, with 0 in slots not yet written.
void begin_object(pdf_writer* pdf, int number) {
  if (pdf->offsets.size() < static_cast<std::size_t>(number))
    pdf->offsets.resize(static_cast<std::size_t>(number), 0);
  pdf->offsets[static_cast<std::size_t>(number - 1)] = pdf->written;
  put(pdf, std::to_string(number) + " 0 obj\n");
}

// |text| as the bytes of Helvetica's Latin-1 (WinAnsi) encoding: each UTF-8
// character of that range one byte, any other '?'.
std::string latin1(const std::string& text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      bytes += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
      ++i;
      continue;
    }
    // The lead byte gives the length. A stray continuation byte, or a character cut off by the end
    // of the text, counts as length 1 and so becomes '?'.
    int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (i + static_cast<std::size_t>(length) > text.size()) length = 1;
    // The mask keeps the lead byte's payload, and each further byte adds six bits: C3 A9 starts as
    // 3, then 3 * 64 + 41 = 233, the single byte E9.
    long code = length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
    bool good = length > 1;
    for (int k = 1; k < length && good; ++k) {
      const auto d = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      good = (d & 0xC0) == 0x80;
      code = code << 6 | (d & 0x3F);
    }
    // After a broken sequence only its first byte is skipped, so a good character right behind it
    // is still read: C3 followed by 'A' gives "?A".
    if (!good) length = 1;
    // Codes 0x80 to 0x9F also become '?'. The result thus holds only bytes 32 to 126 and 160 to
    // 255, which pdf_text_width() relies on.
    bytes += good && code >= 0xA0 && code <= 0xFF ? static_cast<char>(code) : '?';
    i += static_cast<std::size_t>(length);
  }
  return bytes;
}

// A string object of |bytes|: ( ) and \ escaped, bytes above 126 in octal.
std::string string_object(const std::string& bytes) {
  std::string text = "(";
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    // An unescaped parenthesis or backslash could end the string early or change the characters
    // after it.
    if (c == '(' || c == ')' || c == '\\') {
      text += '\\';
      text += ch;
    } else if (c < 0x20 || c > 0x7E) {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", c);
      text += octal;
    } else {
      text += ch;
    }
  }
  return text + ")";
}

// The operator "G" sets the grey of strokes and "g" that of fills and text. Every drawing function
// sets its own, so no shade carries over from the call before.
std::string grey_of(double grey, const char* op) { return pdf_number(grey) + " " + op + "\n"; }

}  // namespace

std::string pdf_number(double value) {
  char text[48];
  // A tiny negative value such as -0.0004 rounds to minus zero, which compares equal to 0 and is
  // replaced, so that "0" is written and not "-0".
  const double rounded = std::round(value * 1000) / 1000;
  std::snprintf(text, sizeof text, "%.3f", rounded == 0 ? 0.0 : rounded);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  // The zeros stop at the point, so whole numbers keep theirs: 100 goes from "100.000" to "100."
  // to "100", and 1.5 from "1.500" to "1.5".
  if (s.back() == '.') s.pop_back();
  return s;
}

void pdf_start(pdf_writer* pdf, std::FILE* out) {
  *pdf = pdf_writer();
  pdf->out = out;
  // Reserves the slots of objects 1 to 4, which pdf_finish() fills in.
  pdf->offsets.assign(first_page_object - 1, 0);
  // The second line's bytes above 127 tell programs that the file is binary.
  put(pdf, "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

void pdf_begin_page(pdf_writer* pdf, double width, double height) {
  pdf->width = width;
  pdf->height = height;
  pdf->content.clear();
}

void pdf_line(pdf_writer* pdf, double x1, double y1, double x2, double y2, double line_width,
              double grey) {
  pdf->content += grey_of(grey, "G") + pdf_number(line_width) + " w " + pdf_number(x1) + " " +
                  pdf_number(y1) + " m " + pdf_number(x2) + " " + pdf_number(y2) + " l S\n";
}

void pdf_stroke_rectangle(pdf_writer* pdf, double x, double y, double width, double height,
                          double line_width, double grey) {
  pdf->content += grey_of(grey, "G") + pdf_number(line_width) + " w " + pdf_number(x) + " " +
                  pdf_number(y) + " " + pdf_number(width) + " " + pdf_number(height) + " re S\n";
}

void pdf_fill_rectangle(pdf_writer* pdf, double x, double y, double width, double height,
                        double grey) {
  pdf->content += grey_of(grey, "g") + pdf_number(x) + " " + pdf_number(y) + " " +
                  pdf_number(width) + " " + pdf_number(height) + " re f\n";
}

// The inner control points lie 0.5523 of the radius along the tangents, about 4/3 * (sqrt(2) - 1),
// which keeps each curve very close to a true arc. The path starts at the rightmost point and runs
// anticlockwise.
void pdf_fill_disc(pdf_writer* pdf, double x, double y, double radius, double grey) {
  // Four cubic curves, each a quarter of the circle.
  const double k = 0.5523 * radius;
  const double r = radius;
  auto p = [](double a, double b) { return pdf_number(a) + " " + pdf_number(b); };
  pdf->content += grey_of(grey, "g") + p(x + r, y) + " m " + p(x + r, y + k) + " " +
                  p(x + k, y + r) + " " + p(x, y + r) + " c " + p(x - k, y + r) + " " +
                  p(x - r, y + k) + " " + p(x - r, y) + " c " + p(x - r, y - k) + " " +
                  p(x - k, y - r) + " " + p(x, y - r) + " c " + p(x + k, y - r) + " " +
                  p(x + r, y - k) + " " + p(x + r, y) + " c f\n";
}

void pdf_fill_triangle(pdf_writer* pdf, const double xy[6], double grey) {
  pdf->content += grey_of(grey, "g") + pdf_number(xy[0]) + " " + pdf_number(xy[1]) + " m " +
                  pdf_number(xy[2]) + " " + pdf_number(xy[3]) + " l " + pdf_number(xy[4]) + " " +
                  pdf_number(xy[5]) + " l f\n";
}

// The four numbers before the position are the text matrix: the identity for level text, a quarter
// turn for upward text.
void pdf_text(pdf_writer* pdf, double x, double y, double size, const std::string& text,
              double grey, bool upward) {
  const std::string at = pdf_number(x) + " " + pdf_number(y) + " Tm ";
  pdf->content += grey_of(grey, "g") + "BT /F1 " + pdf_number(size) + " Tf " +
                  (upward ? "0 1 -1 0 " : "1 0 0 1 ") + at + string_object(latin1(text)) +
                  " Tj ET\n";
}

double pdf_text_width(const std::string& text, double size) {
  long units = 0;
  for (const char ch : latin1(text)) {
    const auto c = static_cast<unsigned char>(ch);
    // Both indices stay in range because latin1() yields no byte below 32 nor from 127 to 159; a
    // replaced character is measured as '?', just as it is drawn.
    units += c >= 160 ? helvetica_upper_widths[c - 160] : helvetica_widths[c - 32];
  }
  return static_cast<double>(units) * size / 1000;
}

void pdf_end_page(pdf_writer* pdf) {
  // Two numbers a page: the first page is object 5 with its content in 6, the third is 9 with 10.
  const int page = first_page_object + 2 * pdf->pages;
  begin_object(pdf, page);
  put(pdf, "<< /Type /Page /Parent " + std::to_string(pages_object) + " 0 R /MediaBox [0 0 " +
               pdf_number(pdf->width) + " " + pdf_number(pdf->height) +
               "] /Resources << /Font << /F1 " + std::to_string(font_object) +
               " 0 R >> >> /Contents " + std::to_string(page + 1) + " 0 R >>\nendobj\n");
  begin_object(pdf, page + 1);
  // The length must be exact, which is why the page is gathered in memory before any of its stream
  // is written.
  put(pdf, "<< /Length " + std::to_string(pdf->content.size()) + " >>\nstream\n");
  put(pdf, pdf->content);
  put(pdf, "endstream\nendobj\n");
  pdf->content.clear();
  // Gives the page's memory back, so that one large page does not hold it for the rest of the
  // document.
  pdf->content.shrink_to_fit();
  ++pdf->pages;
}

bool pdf_finish(pdf_writer* pdf, const std::string& title) {
  begin_object(pdf, pages_object);
  put(pdf, "<< /Type /Pages /Count " + std::to_string(pdf->pages) + " /Kids [");
  for (int i = 0; i < pdf->pages; ++i)
    put(pdf,
        std::string(i % 10 == 0 ? "\n" : " ") + std::to_string(first_page_object + 2 * i) + " 0 R");
  put(pdf, " ] >>\nendobj\n");
  begin_object(pdf, catalog_object);
  put(pdf, "<< /Type /Catalog /Pages " + std::to_string(pages_object) + " 0 R >>\nendobj\n");
  begin_object(pdf, font_object);
  put(pdf,
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>\n"
      "endobj\n");
  begin_object(pdf, info_object);
  put(pdf, "<< /Title " + string_object(latin1(title)) + " /Producer (vok) >>\nendobj\n");
  // Taken before the table is written, since the trailer must point to the table's first byte.
  const long long xref = pdf->written;
  // One more than the objects, for entry 0, the head of the free list that the format requires.
  put(pdf, "xref\n0 " + std::to_string(pdf->offsets.size() + 1) + "\n0000000000 65535 f \n");
  for (const long long offset : pdf->offsets) {
    // Ten digits, as every entry has twenty bytes (no %lld, which not every
    // C library of the Windows build knows).
    const std::string digits = std::to_string(offset);
    // Offset 1234 becomes "0000001234 00000 n " and a newline, twenty bytes in all; readers find
    // an entry by multiplying its number by that size.
    put(pdf,
        std::string(digits.size() < 10 ? 10 - digits.size() : 0, '0') + digits + " 00000 n \n");
  }
  put(pdf, "trailer\n<< /Size " + std::to_string(pdf->offsets.size() + 1) + " /Root " +
               std::to_string(catalog_object) + " 0 R /Info " + std::to_string(info_object) +
               " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
  // Flushing brings out errors of bytes still buffered, such as a full disk. The stream stays open
  // for the caller to close.
  if (!pdf->failed && std::fflush(pdf->out) != 0) pdf->failed = true;
  return !pdf->failed;
}
