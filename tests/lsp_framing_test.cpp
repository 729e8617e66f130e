// The language server's framing: Content-Length, the recovery after a bad
// header, and the depth scan.
#include "lsp_framing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "byte_fixtures.h"

namespace {

// One leading space is allowed, while a second space, a tab, a sign or anything after the digits
// refuses the value. The largest length accepted is 67108864. The value 18446744073709551616 is
// 2^64, which would wrap to 0 in a 64-bit sum and look like a valid length if overflow went
// unchecked.
TEST(LspFraming, ContentLengthIsAPlainDecimalThatFits) {
  const struct {
    const char* value;
    bool good;
    std::size_t length;
  } cases[] = {{" 52", true, 52},
               {"52", true, 52},
               {" 0", true, 0},
               {" 007", true, 7},
               {" 67108864", true, 67108864},
               {" 67108865", false, 0},
               {" 18446744073709551615", false, 0},
               {" 18446744073709551616", false, 0},
               {" 99999999999999999999999999999999", false, 0},
               {" -1", false, 0},
               {" +5", false, 0},
               {"  5", false, 0},
               {"\t5", false, 0},
               {" 5x", false, 0},
               {" 5 ", false, 0},
               {" 0x10", false, 0},
               {" ", false, 0},
               {"", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.value + "'");
    // A value that no case expects, so the check below shows that a refused header leaves the
    // caller's length untouched.
    std::size_t length = 12345;
    EXPECT_EQ(read_content_length(c.value, &length), c.good);
    EXPECT_EQ(length, c.good ? c.length : 12345);
  }
}

// What read_frame gives for the whole of |input|: each body, "bad" for a
// header block refused, and "end" at the end.
std::vector<std::string> frames_of(const std::string& input) {
  std::FILE* in = stream_of(input);
  // One reader serves the whole input, so what read_frame keeps in it after a refused header
  // carries over to the next call.
  frame_reader reader;
  reader.in = in;
  std::vector<std::string> frames;
  std::string body;
  std::string why;
  for (;;) {
    const frame_status status = read_frame(&reader, &body, &why);
    // A message cut short also ends here: five bytes announced and only "ab" present gives no
    // frame, not a partial body.
    if (status == frame_status::end) break;
    frames.push_back(status == frame_status::bad ? "bad: " + why : body);
  }
  std::fclose(in);
  return frames;
}

TEST(LspFraming, BodiesAndRecovery) {
  const std::string not_decimal = "bad: the Content-Length is not a plain decimal number of bytes";
  // That is 1007 zeros. With 16 bytes of "Content-Length: " before them and a final 1, the line is
  // exactly 1024 bytes and reads as length 1; one more leading 0 makes 1025 and is refused.
  const std::string header_line(1024 - 17, '0');  // with "Content-Length: 1", 1024 bytes
  // The search for the next header must restart properly after a partial match: "Content-Lengt
  // Content-Length" breaks off one letter early, and in "ccontent-length" the letter that breaks
  // the match also begins the real one. Repeated lengths pass if they agree and are refused if
  // they differ.
  const struct {
    std::string input;
    std::vector<std::string> frames;
  } cases[] = {
      {"Content-Length: 2\r\n\r\n{}Content-Length: 1\r\n\r\n7", {"{}", "7"}},
      {"\r\n\r\nContent-Type: x\nContent-Length: 1\n\n7", {"7"}},
      {"Content-Length: 0\r\n\r\nContent-Length: 1\r\n\r\n7", {"", "7"}},
      // After a bad header the rest of its message is skipped, up to the next.
      {"Content-Length: -1\r\n\r\n{\"a\":1}Content-Length: 2\r\n\r\n[]", {not_decimal, "[]"}},
      {"Content-Length: 5x\r\n\r\n12345content-LENGTH:1\r\n\r\n7", {not_decimal, "7"}},
      {"Content-Length: x\r\n\r\nContent-Lengt Content-Length: 1\r\n\r\n7", {not_decimal, "7"}},
      {"Content-Length: x\r\n\r\nccontent-length: 1\r\n\r\n7", {not_decimal, "7"}},
      {"Content-Length: x\r\n\r\nContent-Length: y\r\n\r\nContent-Length: 1\r\n\r\n7",
       {not_decimal, not_decimal, "7"}},
      {"Content-Type: x\r\n\r\n{}Content-Length: 1\r\n\r\n7",
       {"bad: the header has no Content-Length", "7"}},
      {"Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}Content-Length: 1\r\n\r\n7",
       {"bad: the header gives two lengths", "7"}},
      {"Content-Length: 1\r\nContent-Length: 1\r\n\r\n7", {"7"}},
      {"Content-Length: 67108865\r\n\r\n{}Content-Length: 1\r\n\r\n7",
       {"bad: the message is longer than the 67108864 bytes a message may have", "7"}},
      // Header lines count up to 1024 bytes; a longer Content-Length is refused.
      {"X-Long: " + std::string(3000, 'a') + "\r\nContent-Length: 1\r\n\r\n7", {"7"}},
      {"Content-Length: " + header_line + "1\r\n\r\n7", {"7"}},
      {"Content-Length: 0" + header_line + "1\r\n\r\n7Content-Length: 1\r\n\r\n8",
       {not_decimal, "8"}},
      // The input ends within a message.
      {"Content-Length: 5\r\n\r\nab", {}},
      {"Content-Length: 5\r\n", {}},
      {"Content-Length: x\r\n\r\n{}", {not_decimal}},
      {"", {}}};
  for (const auto& c : cases) {
    // Cut to 80 bytes to keep the very long headers out of the failure output; substr accepts
    // shorter inputs, even the empty one.
    SCOPED_TRACE(c.input.substr(0, 80));
    EXPECT_EQ(frames_of(c.input), c.frames);
  }
}

// The result is as deep as depth plus the depth of inner.
std::string nested(std::size_t depth, const std::string& inner) {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(LspFraming, Depth) {
  const struct {
    std::string text;
    std::size_t depth;
  } cases[] = {{"1", 0},
               {"\"[[\"", 0},
               {"[]", 1},
               {"{\"a\":[1,{}]}", 3},
               {"[[],[],[[]]]", 3},
               {R"(["[{[{"])", 1},
               {R"(["\"[{[{"])", 1},
               {R"(["\\",[]])", 2},
               {R"(["\\\"",[]])", 2},
               {"]]]}}[", 1},
               {nested(100, "1"), 100},
               {nested(101, "1"), 101},
               {nested(100000, "1"), 101}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    EXPECT_EQ(json_depth(c.text, 100), c.depth);
  }
}

}  // namespace
