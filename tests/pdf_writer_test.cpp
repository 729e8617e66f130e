/*
 * Draws small documents with the PDF writer and checks the bytes that come out. Number formatting,
 * text escaping and text width are checked by direct calls or in the page content still held in
 * memory, while the file's structure is checked on whole documents written to a temporary file and
 * read back. For those the writer is started, each page is begun, drawn and ended, and the finish
 * call comes last and tells whether the writing succeeded. The width table is also compared with
 * installed font metrics, matched by glyph name.
 */
#include "pdf_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace {

// Rewinding comes first because the stream stands at its end after writing, and C requires a
// repositioning between writing and reading one stream. Blocks are appended by their byte count,
// so zero bytes are kept. The caller still owns the file and closes it.
std::string contents(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char block[4096];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, n);
  return text;
}

// A document of |pages| pages, each with one disc and |words|.
std::string document(int pages, const std::string& words) {
  std::FILE* out = std::tmpfile();
  pdf_writer pdf;
  pdf_start(&pdf, out);
  for (int i = 0; i < pages; ++i) {
    pdf_begin_page(&pdf, 595.276, 841.89);
    // The disc moves up by one unit a page, so no two pages have the same content.
    pdf_fill_disc(&pdf, 100, 100 + i, 3, 0);
    pdf_text(&pdf, 50, 800, 11, words, 0);
    pdf_end_page(&pdf);
    EXPECT_TRUE(pdf.content.empty()) << "a page's content is let go once written";
  }
  // The words of the pages are passed here too, so changing them changes both. The check is an
  // EXPECT since gtest's ASSERT macros can't be used in a function that returns a value.
  EXPECT_TRUE(pdf_finish(&pdf, words));
  std::string text = contents(out);
  std::fclose(out);
  return text;
}

// Rounding comes before trailing zeros are dropped: 841.8897 becomes 841.890, then 841.89, and
// 99.9999 carries over to 100. A negative value that rounds to nothing must give "0", not "-0",
// and a million is written without an exponent.
TEST(PdfWriter, NumbersHaveAtMostThreeDecimals) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{0, "0"},
               {1, "1"},
               {1.5, "1.5"},
               {2.8346456, "2.835"},
               {841.8897, "841.89"},
               {-3.25, "-3.25"},
               {-0.0004, "0"},
               {0.0004, "0"},
               {0.0006, "0.001"},
               {1000000, "1000000"},
               {595.2756, "595.276"},
               {99.9999, "100"}};
  for (const auto& c : cases) EXPECT_EQ(pdf_number(c.value), c.text) << c.value;
}

TEST(PdfWriter, TextIsEscapedAndLatin1) {
  // Characters above ASCII are expected as three octal digits: the bytes C3 BC are U+00FC, octal
  // 374. The three bytes of the euro sign give one question mark, not three. Literals such as
  // "\xFF" "a" are split because a hex escape would otherwise take the "a" as a further digit.
  const struct {
    const char* text;
    const char* string;
  } cases[] = {
      {"plain", "(plain)"},
      {"a(b)c\\", "(a\\(b\\)c\\\\)"},
      {"F\xC3\xBCr \xC3\xA0", "(F\\374r \\340)"},  // ü and à, in Latin-1
      {"\xE2\x82\xAC", "(?)"},                     // the euro sign is not in Latin-1
      {"\xFF"
       "a",
       "(?a)"},         // not UTF-8
      {"\xC3", "(?)"},  // cut short
      {"\xC3"
       "a",
       "(?a)"},                     // no continuation
      {"tab\there", "(tab?here)"},  // a control character
      {"\xC2\xA0", "(\\240)"},      // the first of Latin-1's upper half
      {"\xC2\x9F", "(?)"},          // a C1 control, just below it
  };
  for (const auto& c : cases) {
    // No file is needed here: the text is looked up in the content gathered in memory, before the
    // page is ended, which would empty it. Tj is PDF's operator for showing a string.
    pdf_writer pdf;
    pdf_begin_page(&pdf, 100, 100);
    pdf_text(&pdf, 1, 2, 10, c.text, 0);
    EXPECT_NE(pdf.content.find(std::string(c.string) + " Tj"), std::string::npos)
        << c.text << ": " << pdf.content;
  }
}

// Widths are thousandths of the size: a space of 278 at size 10 is 2.78. Characters the writer
// replaces are measured as the question mark drawn for them, 0.556, so measured and drawn text
// agree.
TEST(PdfWriter, TextWidthFollowsHelveticasWidths) {
  EXPECT_DOUBLE_EQ(pdf_text_width("", 10), 0);
  EXPECT_DOUBLE_EQ(pdf_text_width(" ", 10), 2.78);
  EXPECT_DOUBLE_EQ(pdf_text_width("~", 10), 5.84);
  EXPECT_DOUBLE_EQ(pdf_text_width("iW", 1), 0.222 + 0.944);
  EXPECT_DOUBLE_EQ(pdf_text_width("@", 1), 1.015);
  EXPECT_DOUBLE_EQ(pdf_text_width("\xC2\xA0", 1), 0.278);  // the first of the upper half
  EXPECT_DOUBLE_EQ(pdf_text_width("\xC3\x9C\xC3\x86", 1), 0.722 + 1);  // Ü and Æ
  EXPECT_DOUBLE_EQ(pdf_text_width("\xC3\xBF", 1), 0.5);                // the last, ÿ
  EXPECT_DOUBLE_EQ(pdf_text_width("\xE2\x82\xAC", 1), 0.556);          // what is not there, as '?'
  EXPECT_DOUBLE_EQ(pdf_text_width("\t", 1), 0.556);
}

TEST(PdfWriter, CrossReferencePointsAtEveryObject) {
  for (const int pages : {0, 1, 3, 12}) {
    const std::string pdf = document(pages, "Title (one)");
    ASSERT_EQ(pdf.rfind("%PDF-1.4\n", 0), 0u);
    const std::size_t start_at = pdf.rfind("startxref\n");
    ASSERT_NE(start_at, std::string::npos);
    // The 10 skips "startxref" and its newline, leaving the decimal offset of the table.
    const std::size_t xref = std::strtoul(pdf.c_str() + start_at + 10, nullptr, 10);
    ASSERT_EQ(pdf.compare(xref, 5, "xref\n"), 0) << pages;
    std::smatch size;
    // Kept in a named string because the matches and iterators below point into it. It starts at
    // the table, so page content can't be taken for entries.
    const std::string tail = pdf.substr(xref);
    ASSERT_TRUE(std::regex_search(tail, size, std::regex("/Size (\\d+)")));
    const int objects = std::stoi(size[1]);
    // Size is one more than the highest object number: 3 pages give 11, so objects 1 to 10, four
    // shared and two a page.
    EXPECT_EQ(objects, 5 + 2 * pages);
    // Only entries in use end in "n"; object 0 heads the free list with an "f" and is passed over,
    // so counting starts at 1.
    const std::regex entry("(\\d{10}) 00000 n \n");
    int number = 1;
    for (auto it = std::sregex_iterator(tail.begin(), tail.end(), entry);
         it != std::sregex_iterator(); ++it, ++number) {
      const std::size_t offset = std::stoul((*it)[1]);
      // The 7 is the length of " 0 obj" and its newline, so object 12 compares 9 characters.
      EXPECT_EQ(pdf.compare(offset, std::to_string(number).size() + 7,
                            std::to_string(number) + " 0 obj\n"),
                0)
          << "object " << number << " of " << pages << " pages";
    }
    EXPECT_EQ(number, objects);
    // The space after the number keeps a count of 1 from matching 12.
    EXPECT_NE(pdf.find("/Count " + std::to_string(pages) + " "), std::string::npos);
    // Each content stream's length is its bytes between "stream" and "endstream".
    const std::regex stream("/Length (\\d+) >>\nstream\n");
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), stream);
         it != std::sregex_iterator(); ++it) {
      const std::size_t begin = static_cast<std::size_t>(it->position(0) + it->length(0));
      EXPECT_EQ(pdf.compare(begin + std::stoul((*it)[1]), 9, "endstream"), 0);
    }
  }
}

TEST(PdfWriter, SameDrawingSameBytes) {
  EXPECT_EQ(document(2, "Song"), document(2, "Song"));
  EXPECT_NE(document(2, "Song"), document(2, "Song!"));
  // Two runs within one second could agree even with a date in them, so its absence is checked
  // separately.
  EXPECT_EQ(document(1, "Song").find("/CreationDate"), std::string::npos);
}

// Writes to /dev/full fail for lack of space, but stdio may hold the bytes until a flush, so the
// failure is asked of the finish call.
TEST(PdfWriter, FailedWriteIsTold) {
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full";
  pdf_writer pdf;
  pdf_start(&pdf, full);
  pdf_begin_page(&pdf, 100, 100);
  pdf_end_page(&pdf);
  EXPECT_FALSE(pdf_finish(&pdf, "Lost"));
  std::fclose(full);
}

// The PostScript names of the glyphs of Latin-1's characters 32 to 126 and
// 160 to 255 (WinAnsi's names, as Helvetica's metrics name them).
const char* const latin1_glyphs[] = {
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quotesingle",
    "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash", "zero",
    "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "colon", "semicolon",
    "less", "equal", "greater", "question", "at", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J",
    "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft",
    "backslash", "bracketright", "asciicircum", "underscore", "grave", "a", "b", "c", "d", "e", "f",
    "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y",
    "z", "braceleft", "bar", "braceright", "asciitilde",
    // 160 to 255: the no-break space as the space, the soft hyphen as the hyphen.
    "space", "exclamdown", "cent", "sterling", "currency", "yen", "brokenbar", "section",
    "dieresis", "copyright", "ordfeminine", "guillemotleft", "logicalnot", "hyphen", "registered",
    "macron", "degree", "plusminus", "twosuperior", "threesuperior", "acute", "mu", "paragraph",
    "periodcentered", "cedilla", "onesuperior", "ordmasculine", "guillemotright", "onequarter",
    "onehalf", "threequarters", "questiondown", "Agrave", "Aacute", "Acircumflex", "Atilde",
    "Adieresis", "Aring", "AE", "Ccedilla", "Egrave", "Eacute", "Ecircumflex", "Edieresis",
    "Igrave", "Iacute", "Icircumflex", "Idieresis", "Eth", "Ntilde", "Ograve", "Oacute",
    "Ocircumflex", "Otilde", "Odieresis", "multiply", "Oslash", "Ugrave", "Uacute", "Ucircumflex",
    "Udieresis", "Yacute", "Thorn", "germandbls", "agrave", "aacute", "acircumflex", "atilde",
    "adieresis", "aring", "ae", "ccedilla", "egrave", "eacute", "ecircumflex", "edieresis",
    "igrave", "iacute", "icircumflex", "idieresis", "eth", "ntilde", "ograve", "oacute",
    "ocircumflex", "otilde", "odieresis", "divide", "oslash", "ugrave", "uacute", "ucircumflex",
    "udieresis", "yacute", "thorn", "ydieresis"};

// The widths of Helvetica's glyphs by their names, in thousandths of the
// size, from the metrics of Nimbus Sans (fonts-urw-base35), made to
// Helvetica's widths: empty where they are not installed.
std::map<std::string, int> nimbus_sans_widths() {
  std::map<std::string, int> widths;
  std::ifstream metrics("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.afm");
  // Each glyph's line: "C 32 ; WX 278 ; N space ; B 191 0 191 0 ;".
  for (std::string line; std::getline(metrics, line);) {
    std::istringstream words(line);
    std::string c, code, semicolon, wx, n, name;
    int width = 0;
    // The code is read as text and ignored, since glyphs are looked up by name. Lines of another
    // form fail the extraction or the letter checks; a file that can't be opened yields no lines
    // and so an empty map.
    if (words >> c >> code >> semicolon >> wx >> width >> semicolon >> n >> name && c == "C" &&
        wx == "WX" && n == "N")
      widths.emplace(name, width);
  }
  return widths;
}

// Every width the writer measures text with is the one of Helvetica's own
// metrics for that glyph.
TEST(PdfWriter, TheWidthsAreHelveticasMetrics) {
  const std::map<std::string, int> widths = nimbus_sans_widths();
  const char* const missing = "the metrics of Nimbus Sans (fonts-urw-base35) are not installed";
  if (widths.empty()) {
    // On a CI machine missing metrics fail the test, so that the comparison can't be skipped there
    // unnoticed.
    if (std::getenv("CI")) FAIL() << missing;
    GTEST_SKIP() << missing;
  }
  std::size_t k = 0;
  for (int code = 32; code <= 255; ++code) {
    // Jumps over 127 to 159, which have no names in the table, so that code and k stay in step: 95
    // names, then 96.
    if (code == 127) code = 160;
    std::string text;
    if (code < 0x80) {
      text = static_cast<char>(code);
    } else {
      // Two-byte UTF-8: 0xFC gives C3, then BC.
      text += static_cast<char>(0xC0 | (code >> 6));
      text += static_cast<char>(0x80 | (code & 0x3F));
    }
    const char* const glyph = latin1_glyphs[k++];
    SCOPED_TRACE(std::to_string(code) + " " + glyph);
    const auto found = widths.find(glyph);
    ASSERT_NE(found, widths.end());
    // At size 1000 the width equals the metrics' own whole number, 278 for a space.
    EXPECT_DOUBLE_EQ(pdf_text_width(text, 1000), found->second);
  }
  EXPECT_EQ(k, std::size(latin1_glyphs));
}

}  // namespace
