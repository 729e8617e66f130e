// UTF-16 told by its first bytes and turned into UTF-8, with its bounds.
#include "utf16_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// |text| (ASCII, with "~" for U+00E9, "^" for U+20AC and "%" for U+1D11E,
// "&" for U+FFFD, and "!" for a lone high and "?" for a lone low surrogate) in UTF-16 of
// |order|, after a byte order mark when |mark|.
std::string utf16(const std::string& text, utf16_order order, bool mark) {
  std::string units;
  const auto put = [&units, order](unsigned u) {
    const char high = static_cast<char>(u >> 8);
    const char low = static_cast<char>(u & 0xFF);
    units += order == utf16_order::big_endian ? std::string{high, low} : std::string{low, high};
  };
  if (mark) put(0xFEFF);
  for (const char c : text) {
    if (c == '~') {
      put(0xE9);
    } else if (c == '^') {
      put(0x20AC);
    } else if (c == '%') {
      put(0xD834);
      put(0xDD1E);
    } else if (c == '&') {
      put(0xFFFD);
    } else if (c == '!') {
      put(0xD834);
    } else if (c == '?') {
      put(0xDD1E);
    } else {
      put(static_cast<unsigned char>(c));
    }
  }
  return units;
}

TEST(Utf16Text, ToldByItsFirstBytes) {
  const struct {
    std::string head;
    utf16_order order;
  } cases[] = {
      {"\xFE\xFF", utf16_order::big_endian},
      {"\xFF\xFE", utf16_order::little_endian},
      {std::string("\0<", 2), utf16_order::big_endian},
      {std::string("<\0", 2), utf16_order::little_endian},
      {std::string("\0\n", 2), utf16_order::big_endian},
      {std::string(" \0", 2), utf16_order::little_endian},
      {std::string("\0a", 2), utf16_order::none},  // not as XML starts
      {"<?xml", utf16_order::none},
      {"\xEF\xBB\xBF<", utf16_order::none},
      {"<", utf16_order::none},
      {"", utf16_order::none},
  };
  for (const auto& c : cases)
    EXPECT_EQ(static_cast<int>(utf16_of(c.head.data(), c.head.size())), static_cast<int>(c.order))
        << c.head.size() << " bytes";
}

TEST(Utf16Text, TheSameCharactersInUtf8) {
  for (const utf16_order order : {utf16_order::big_endian, utf16_order::little_endian})
    for (const bool mark : {false, true}) {
      std::string out;
      problem why;
      ASSERT_TRUE(utf8_of_utf16(utf16("<a>~^%&\n</a>", order, mark), order, 100, &out, &why))
          << why.message;
      EXPECT_EQ(out, "<a>\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E\xEF\xBF\xBD\n</a>");
    }
}

TEST(Utf16Text, WhatIsNoUtf16) {
  const struct {
    std::string data;
    std::size_t most;
    long line, column;
    std::string message;
  } cases[] = {
      {utf16("<a>\n <b!x", utf16_order::little_endian, true), 100, 2, 4,
       "a UTF-16 surrogate without its pair, which is no character"},
      {utf16("<a>\n\n~~?", utf16_order::little_endian, false), 100, 3, 3,
       "a UTF-16 surrogate without its pair, which is no character"},
      {utf16("<a>!", utf16_order::little_endian, false), 100, 1, 4,  // at the very end
       "a UTF-16 surrogate without its pair, which is no character"},
      {utf16("<??", utf16_order::little_endian, false), 100, 1, 2,  // two second halves
       "a UTF-16 surrogate without its pair, which is no character"},
      {utf16("<!!%", utf16_order::little_endian, false), 100, 1, 2,  // two first halves
       "a UTF-16 surrogate without its pair, which is no character"},
      {utf16("<!&", utf16_order::little_endian, false), 100, 1, 2,  // a character above them
       "a UTF-16 surrogate without its pair, which is no character"},
      {utf16("<a>", utf16_order::little_endian, false) + "<", 100, 0, 0,
       "the file is in UTF-16 and ends in half a character (an odd number of bytes)"},
      // Three bytes of UTF-8 for one character, and four for a pair: one over.
      {utf16("<a>^", utf16_order::little_endian, false), 5, 0, 0,
       "the file is in UTF-16 and in UTF-8 would be more than 0 MiB"},
      {utf16("<%", utf16_order::little_endian, false), 4, 0, 0,
       "the file is in UTF-16 and in UTF-8 would be more than 0 MiB"},
  };
  for (const auto& c : cases) {
    std::string out;
    problem why;
    EXPECT_FALSE(utf8_of_utf16(c.data, utf16_order::little_endian, c.most, &out, &why));
    EXPECT_EQ(why.message, c.message);
    EXPECT_EQ(why.line, c.line) << c.message;
    EXPECT_EQ(why.column, c.column) << c.message;
  }
  // And just within the bounds.
  for (const auto& [text, most] : {std::pair<std::string, std::size_t>{"<a>^", 6}, {"<%", 5}}) {
    std::string out;
    problem why;
    EXPECT_TRUE(utf8_of_utf16(utf16(text, utf16_order::little_endian, false),
                              utf16_order::little_endian, most, &out, &why))
        << text;
    EXPECT_EQ(out.size(), most);
  }
}

TEST(Utf16Text, AsciiForALook) {
  EXPECT_EQ(ascii_of_utf16(utf16("<s~>", utf16_order::big_endian, true).c_str(), 10,
                           utf16_order::big_endian),
            "<s?>");
  // Half a character at the end is left out.
  EXPECT_EQ(ascii_of_utf16(utf16("<s", utf16_order::little_endian, false).c_str(), 3,
                           utf16_order::little_endian),
            "<");
}

}  // namespace
