// Text from files made safe to print.
#include "shown_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "byte_fixtures.h"

namespace {

TEST(ShownText, ControlCharactersEscapedTextKept) {
  EXPECT_EQ(shown("plain"), "plain");
  EXPECT_EQ(shown("\x1b[31mred"), "\\x1B[31mred");
  EXPECT_EQ(shown("a\tb\x7f"), "a\\x09b\\x7F");
  EXPECT_EQ(shown("Ода \xe2\x99\xaa"), "Ода \xe2\x99\xaa");
  // The literal is split because the 2 would otherwise be read as part of the hex escape.
  EXPECT_EQ(shown("\xc2\x9b"
                  "2J"),
            "\\xC2\\x9B2J");  // a C1 control, CSI
  // 0xFF never occurs in UTF-8, and 0xC3 needs a byte after it.
  EXPECT_EQ(shown("\xff\xc3"), "\\xFF\\xC3");
  EXPECT_TRUE(is_utf8("Spår"));
  EXPECT_FALSE(is_utf8("Sp\xe5r"));
}

// Each edge of well-formed UTF-8: the first and last of each length, and
// the bytes just past them, escaped one at a time.
TEST(ShownText, TheEdgesOfUtf8) {
  const struct {
    const char* text;
    const char* shown;
    bool utf8;  // as is_utf8() takes it: the C1 controls are well formed
  } cases[] = {
      {"\xc2\xa0", "\xc2\xa0", true},                       // U+00A0, past the C1 controls
      {"\xc2\x9f", "\\xC2\\x9F", true},                     // U+009F, a C1 control
      {"\xc1\xbf", "\\xC1\\xBF", false},                    // an overlong U+007F
      {"\xdf\xbf", "\xdf\xbf", true},                       // U+07FF
      {"\xe0\xa0\x80", "\xe0\xa0\x80", true},               // U+0800
      {"\xe0\x9f\xbf", "\\xE0\\x9F\\xBF", false},           // an overlong U+07FF
      {"\xed\x9f\xbf", "\xed\x9f\xbf", true},               // U+D7FF
      {"\xed\xa0\x80", "\\xED\\xA0\\x80", false},           // U+D800, a surrogate
      {"\xef\xbf\xbd", "\xef\xbf\xbd", true},               // U+FFFD
      {"\xf0\x90\x80\x80", "\xf0\x90\x80\x80", true},       // U+10000
      {"\xf0\x8f\xbf\xbf", "\\xF0\\x8F\\xBF\\xBF", false},  // an overlong U+FFFF
      {"\xf4\x80\x80\x80", "\xf4\x80\x80\x80", true},       // U+100000
      {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf", true},       // U+10FFFF, the last
      {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", false},  // past U+10FFFF
      {"\xf5\x80\x80\x80", "\\xF5\\x80\\x80\\x80", false},  // no such lead byte
      {"\xe2\x99", "\\xE2\\x99", false},                    // cut short
      {"\xe2\x99\x41", "\\xE2\\x99A", false},               // a byte that does not go on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(shown(c.text), c.shown);
    EXPECT_EQ(is_utf8(c.text), c.utf8);
  }
}

}  // namespace
