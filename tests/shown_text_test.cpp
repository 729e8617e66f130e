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

}  // namespace
