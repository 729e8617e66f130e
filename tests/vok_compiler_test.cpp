#include "vok_compiler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "reference_converter.h"

namespace {

std::string roll_name_of(const std::string& source) {
  char roll[roll_name_size];
  construct_output_filename(source.c_str(), roll);
  return roll;
}

TEST(RollFileName, LastDotIsReplaced) {
  const struct {
    const char* source;
    const char* roll;
  } cases[] = {
      {"song.txt", "song.vok"},
      {"song", "song.vok"},
      {"a.b.c", "a.b.vok"},
      {"song.", "song.vok"},
      {".txt", ".vok"},
      {"tunes.old/song", "tunes.vok"},
      {"song.vok", "song.vok"},
      {"", ".vok"},
      {"dir/song.txt", "dir/song.vok"},
      {"C:\\rolls\\waltz.TXT", "C:\\rolls\\waltz.vok"},
  };
  // The last dot of the whole path counts, even one in a directory name: "tunes.old/song" is cut
  // at the dot after "tunes" and gives "tunes.vok". Without a dot the suffix is appended.
  for (const auto& c : cases) EXPECT_EQ(roll_name_of(c.source), c.roll) << c.source;
}

TEST(RollFileName, LongestNamesFit) {
  const std::string no_dot(max_name_length, 'a');
  EXPECT_EQ(roll_name_of(no_dot), no_dot + ".vok");
  // This name also has max_name_length characters, but its dot is replaced rather than kept, so
  // the roll name is one character shorter than the one above. no_dot.substr(1) gives the same
  // max_name_length - 1 letters.
  const std::string dot_last = std::string(max_name_length - 1, 'a') + ".";
  EXPECT_EQ(roll_name_of(dot_last), no_dot.substr(1) + ".vok");
}

// A file holding |bytes|, open for reading, removed when the test ends.
struct SourceFile {
  explicit SourceFile(const std::string& bytes) {
    file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    // A stream must be repositioned between writing and reading, and the reader has to begin at
    // the first byte.
    std::rewind(file);
  }
  ~SourceFile() { std::fclose(file); }
  std::vector<std::string> lines() {
    static source_reader reader;
    start_reading(&reader, file);
    std::vector<std::string> all;
    char line[line_size];
    while (getline(&reader, line)) all.emplace_back(line);
    // When getline() returns false it leaves an empty string in the buffer, not the text of the
    // last line.
    EXPECT_STREQ(line, "");
    EXPECT_FALSE(getline(&reader, line));  // and stays at the end
    return all;
  }
  std::FILE* file;
};

TEST(Getline, CutsAtTabCarriageReturnLineFeedAndNul) {
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"C-2\n", {"C-2"}},
      {"C-2", {"C-2"}},  // no line feed at the end
      {"\n\n", {"", ""}},
      {"C-2E-2\tthe first chord\nG-2", {"C-2E-2", "G-2"}},
      {"\tonly a remark\n", {""}},
      {"C-2\r\nE-2\r\n", {"C-2", "E-2"}},
      {"C-2\rE-2\n", {"C-2"}},  // a lone CR ends the line; the rest of it is dropped
      {std::string("C-2\0E-2\nG-2\n", 12), {"C-2", "G-2"}},
      {"END \nend\n", {"END ", "end"}},
  };
  for (const auto& c : cases) {
    SourceFile source(c.bytes);
    EXPECT_EQ(source.lines(), c.lines) << c.bytes;
  }
}

TEST(Getline, LongLines) {
  const std::string a127(127, 'a');
  const std::string b(998, 'b');
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {a127 + "\n", {a127}},
      {a127 + "z\n", {a127}},  // the 128th character is dropped
      {std::string(997, 'b') + "\n", {std::string(127, 'b')}},
      {b + "\n", {std::string(127, 'b'), ""}},      // 998 characters: the LF is a line
      {b + "cd\n", {std::string(127, 'b'), "cd"}},  // the rest is the next line
      {b + b + b + "e\n",
       {std::string(127, 'b'), std::string(127, 'b'), std::string(127, 'b'), "e"}},
      // A remark is cut like any text: what lies past the 998th character is read as lines.
      {std::string(5, 'x') + "\t" + std::string(2000, 'y') + "\nC-2\n",
       {"xxxxx", std::string(127, 'y'), std::string(10, 'y'), "C-2"}},
  };
  // In the last case the first 998 characters are 5 x, the tab and 992 y, which leaves 1008 y. The
  // next 998 of them form a line, kept to 127, and the last 10 y become a line of their own before
  // C-2.
  for (const auto& c : cases) {
    SourceFile source(c.bytes);
    EXPECT_EQ(source.lines(), c.lines) << c.bytes.size() << " bytes";
  }
}

// The places and endings getline() reports for each line of |bytes|.
std::vector<std::string> described(const std::string& bytes) {
  SourceFile source(bytes);
  static source_reader reader;
  start_reading(&reader, source.file);
  std::vector<std::string> all;
  char line[line_size];
  while (getline(&reader, line)) {
    const line_info& i = reader.info;
    std::string d = std::to_string(i.line) + ":" + std::to_string(i.column) + " " + line;
    // The ending is printed as a word so that a failure can be read. Whatever is neither no_stop
    // nor one of the three named characters is shown as NUL.
    d += i.stop == no_stop ? std::string(" none")
         : i.stop == '\n'  ? std::string(" LF")
         : i.stop == '\t'  ? std::string(" tab")
         : i.stop == '\r'  ? std::string(" CR")
                           : std::string(" NUL");
    if (i.text_dropped) d += " dropped";
    if (i.chunk_cut) d += " cut";
    // The length is passed on because the text after the stop is held by count. Only its start is
    // reported: for "C-2\tC-3 chord" that is "C-3". The LF of a CR LF pair does not count as text
    // after the CR.
    if (i.after_length > 0)
      d += " after " + std::string(i.after, static_cast<std::size_t>(i.after_length));
    all.push_back(d);
  }
  return all;
}

TEST(Getline, TheLastLineOfTheFile) {
  const struct {
    std::string bytes;
    long last;
  } cases[] = {
      {"", 1},
      {"a", 1},
      {"a\n", 1},
      {"a\nb", 2},
      {"a\nb\n", 2},
      {"\n\n", 2},
      {"a\r\nb\r\n", 2},
      {std::string(998, 'r'), 1},
      {std::string(998, 'r') + "\n", 1},
  };
  for (const auto& c : cases) {
    SourceFile source(c.bytes);
    static source_reader reader;
    start_reading(&reader, source.file);
    char line[line_size];
    // last_line() is asked only after the whole file has been read, so the loop needs no body.
    while (getline(&reader, line)) {
    }
    EXPECT_EQ(last_line(&reader), c.last) << c.bytes.substr(0, 10);
  }
}

TEST(Getline, TellsWhereEachLineStartsAndHowItEnds) {
  const std::string long_text(130, 'a');
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"T\nC-2\nE-2", {"1:1 T LF", "2:1 C-2 LF", "3:1 E-2 none"}},
      {"C-2\tC-3 chord\nx\r\ny\rz\n", {"1:1 C-2 tab after C-3", "2:1 x CR", "3:1 y CR after z"}},
      {std::string("a\0bc\n", 5), {"1:1 a NUL after bc"}},
      {long_text + "\n", {"1:1 " + long_text.substr(0, 127) + " LF dropped"}},
      {std::string(998, 'r') + "C-2\nEND\n",
       {"1:1 " + std::string(127, 'r') + " none dropped cut", "1:999 C-2 LF", "2:1 END LF"}},
  };
  for (const auto& c : cases) EXPECT_EQ(described(c.bytes), c.lines) << c.bytes.substr(0, 40);
}

TEST(PlainBytes, StopsAtEveryControlCharacterUpToCrAtEveryPlace) {
  for (int value = 0; value < 256; ++value) {
    const char c = static_cast<char>(value);
    for (std::size_t place = 0; place < scan_block_size; ++place) {
      std::string block(scan_block_size, 'a');
      block[place] = c;
      // The values 0 to 13 stop the scan and everything above is plain, including bytes from 128
      // up, which are negative where char is signed.
      const std::size_t expected = value <= '\r' ? place : scan_block_size;
      ASSERT_EQ(plain_bytes(block.data()), expected) << "byte " << value << " at " << place;
    }
  }
  // Only four of the fourteen values that stop plain_bytes() end a text, so a stop at, say, byte
  // 11 must still be put to ends_text(). The NUL is appended as a character to make it part of the
  // searched set.
  const std::string ends = std::string("\t\r\n", 3) + '\0';
  for (int value = 0; value < 256; ++value)
    EXPECT_EQ(ends_text(static_cast<char>(value)),
              ends.find(static_cast<char>(value)) != std::string::npos)
        << value;
}

TEST(WindowControls, MarksEveryControlUpToCrAndEveryHighByteAtEveryPlace) {
  for (int value = 0; value < 256; ++value) {
    const bool marked = value <= '\r' || value >= 0x80;
    for (std::size_t place = 0; place < window_size; ++place) {
      // Read from an odd place too, and with characters past the window that
      // must not count.
      std::string bytes(window_size + 3, '\n');
      std::fill(bytes.begin() + 1, bytes.begin() + 1 + window_size, 'C');
      bytes[1 + place] = static_cast<char>(value);
      const std::uint64_t expected = marked ? std::uint64_t{1} << place : 0;
      ASSERT_EQ(window_controls(bytes.data() + 1), expected) << "byte " << value << " at " << place;
    }
  }
  // Many at once: each byte of a window of every value in turn.
  std::string bytes(window_size, ' ');
  for (int start = 0; start < 256; start += 7) {
    std::uint64_t expected = 0;
    for (std::size_t i = 0; i < window_size; ++i) {
      const int value = (start + static_cast<int>(i) * 5) % 256;
      bytes[i] = static_cast<char>(value);
      if (value <= '\r' || value >= 0x80) expected |= std::uint64_t{1} << i;
    }
    EXPECT_EQ(window_controls(bytes.data()), expected) << start;
  }
}

TEST(WindowControls, LowestMarkOfEveryPlace) {
  for (std::size_t place = 0; place < window_size; ++place) {
    const std::uint64_t bit = std::uint64_t{1} << place;
    EXPECT_EQ(lowest_mark(bit), place);
    EXPECT_EQ(lowest_mark(bit | std::uint64_t{1} << 63), place);
    EXPECT_EQ(lowest_mark(~std::uint64_t{0} << place), place);
  }
}

TEST(Getline, LinesAcrossEveryPlaceOfARefill) {
  // Each line of the sample starts a few characters before the end of the
  // first block, at every offset, so that a refill falls at every place of
  // every kind of line: plain, with a remark, with CR LF, long, cut at 998.
  const std::string sample = "C-2E-2G-2\nF#3\tremark\r\n" + std::string(130, 'k') + "\n" +
                             std::string(1000, 'm') + "\nEND\n";
  // Every offset up to 40 is tried, then every 37th, which keeps the number of files small while
  // still reaching into the 1000-character line.
  for (std::size_t back = 0; back < 1200; back += back < 40 ? 1 : 37) {
    // The padding and its line feed fill io_block_size - back bytes, so the sample starts exactly
    // |back| bytes before the end of the first block. The comparison keeps the unsigned
    // subtraction from wrapping.
    const std::size_t pad = io_block_size > back + 1 ? io_block_size - back - 1 : 0;
    const std::string bytes = std::string(pad, 'p') + "\n" + sample;
    SourceFile source(bytes);
    ASSERT_EQ(source.lines(), reference_lines(bytes)) << back << " before the refill";
  }
}

// Text in memory is read in the blocks a file of the same bytes gives: after
// each line the two readers hold the same block, at the same place, and
// deliver the same line, described the same way.
TEST(Getline, BytesInMemoryAreReadAsAFileOfThem) {
  std::string long_text;
  for (int i = 0; long_text.size() < std::max<std::size_t>(2 * io_block_size, 5000) + 300; ++i)
    long_text += i % 7 == 0   ? std::string(static_cast<std::size_t>(i % 1200), 'k') + "\n"
                 : i % 5 == 0 ? "F#3\tremark\r\n"
                              : "C-2E-2G-2\n";
  const std::string texts[] = {
      "",
      "a",
      "h\nC-2\nEND",
      std::string("h\nC-2\0D-2\nEND\n", 14),
      "h\r\nC-2\r\nEND\r\n",
      "h\rC-2\rEND\r",
      std::string(io_block_size, 'x'),
      std::string(io_block_size - 1, 'x') + "\n",
      long_text,
      long_text + "END",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(std::to_string(text.size()) + " bytes: " + text.substr(0, 12));
    SourceFile source(text);
    static source_reader from_file;
    static source_reader from_bytes;
    start_reading(&from_file, source.file);
    // Exactly the text's bytes, with nothing after them to read by mistake.
    const std::vector<char> bytes(text.begin(), text.end());
    start_reading_bytes(&from_bytes, bytes.data(), bytes.size());
    char file_line[line_size];
    char bytes_line[line_size];
    long lines = 0;
    for (;;) {
      const bool more = getline(&from_file, file_line);
      ASSERT_EQ(getline(&from_bytes, bytes_line), more) << "line " << lines;
      ASSERT_STREQ(bytes_line, file_line);
      ASSERT_EQ(from_bytes.next, from_file.next);
      ASSERT_EQ(from_bytes.end, from_file.end);
      ASSERT_EQ(std::memcmp(from_bytes.buffer, from_file.buffer, from_file.end), 0);
      ASSERT_EQ(from_bytes.info.line, from_file.info.line);
      ASSERT_EQ(from_bytes.info.column, from_file.info.column);
      ASSERT_EQ(from_bytes.info.stop, from_file.info.stop);
      ASSERT_EQ(from_bytes.info.text_dropped, from_file.info.text_dropped);
      ASSERT_EQ(from_bytes.info.chunk_cut, from_file.info.chunk_cut);
      ASSERT_EQ(from_bytes.info.after_length, from_file.info.after_length);
      ASSERT_EQ(std::memcmp(from_bytes.info.after, from_file.info.after,
                            static_cast<std::size_t>(from_file.info.after_length)),
                0);
      if (!more) break;
      ++lines;
    }
    EXPECT_FALSE(from_bytes.failed);
    EXPECT_EQ(last_line(&from_bytes), last_line(&from_file));
    EXPECT_EQ(lines, static_cast<long>(reference_lines(text).size()));
  }
}

// A stream whose reads fail after |good| bytes of |bytes|.
struct FailingRead {
  std::string bytes;
  // Must not exceed bytes.size(), since failing_read() copies up to this count without looking at
  // the size of |bytes|.
  std::size_t good;
  std::size_t at = 0;
};

ssize_t failing_read(void* cookie, char* buffer, std::size_t size) {
  auto* f = static_cast<FailingRead*>(cookie);
  if (f->at >= f->good) {
    errno = EIO;
    return -1;
  }
  // Capped at |good|, so the good bytes are delivered first and the error comes on a later call.
  // With |good| 0 the very first read fails.
  const std::size_t n = std::min(size, f->good - f->at);
  std::memcpy(buffer, f->bytes.data() + f->at, n);
  f->at += n;
  return static_cast<ssize_t>(n);
}

struct Converted {
  int status;
  std::string roll;
  std::string message;
};

Converted convert_stream(std::FILE* source) {
  std::FILE* roll = std::tmpfile();
  EXPECT_NE(roll, nullptr);
  static conversion state;
  const int status = convert(&state, source, roll) ? status_success : status_failure;
  // Capturing starts after the conversion, so the message holds just what print_problem() writes.
  testing::internal::CaptureStderr();
  print_problem(&state.problem, "song.txt", "song.vok");
  const std::string message = testing::internal::GetCapturedStderr();
  std::rewind(roll);
  std::string bytes;
  // An int is needed to tell EOF from a byte of value 255.
  for (int c; (c = std::getc(roll)) != EOF;) bytes += static_cast<char>(c);
  std::fclose(roll);
  return {status, bytes, message};
}

TEST(Convert, ReadErrorIsReportedAsSuch) {
  std::string score = "Tune\n";
  while (score.size() < 3 * io_block_size) score += "C-2E-2\n";
  score += "END\n";
  // The reads fail before the header, inside it ("Tun"), inside the first note line ("C-"), and
  // several blocks later after "EN" of the END line. Each must be reported as a read error, not as
  // a missing END, and must leave no END in the roll.
  for (const std::size_t good :
       {std::size_t{0}, std::size_t{3}, std::size_t{7}, score.size() - 2}) {
    // Has to outlive |source|, which keeps a pointer to it as its cookie.
    FailingRead state{score, good};
    cookie_io_functions_t io = {failing_read, nullptr, nullptr, nullptr};
    std::FILE* source = fopencookie(&state, "r", io);
    ASSERT_NE(source, nullptr);
    const Converted got = convert_stream(source);
    std::fclose(source);
    EXPECT_EQ(got.status, status_failure) << good;
    EXPECT_EQ(got.message, "Cannot read song.txt\n") << good;
    EXPECT_EQ(got.roll.find("END"), std::string::npos) << good;
    EXPECT_EQ(got.roll.compare(0, 8, "VOK,1.1\n"), 0) << good;
  }
}

TEST(Convert, AgreesWithThePlainConverter) {
  const std::string scores[] = {
      "Tune\nC-2E-2\txx\nTRANSPOSE,3\nBb1Eb2\n\nxxxC-2\nEND\n",
      "Tune\nTRANSPOSE,1\nC-4\nEND\n",
      "Tune\nC-2\n",
      "END\nH-2\n",
      "Tune\r\nG-1C-4\r\nTRANSPOSE, -20\r\nC-4\r\nTRANSPOSE\r\nEND\r\n",
      "Tune\nC-2Cb\nEND\n",
      "",
  };
  for (const std::string& score : scores) {
    SourceFile source(score);
    const Converted got = convert_stream(source.file);
    // The reference gets the score as a string and the name that convert_stream() uses, so that
    // the messages can be compared word for word.
    const reference_result expected = reference_convert(score, "song.txt");
    EXPECT_EQ(got.status, expected.converted ? status_success : status_failure) << score;
    EXPECT_EQ(got.roll, expected.roll) << score;
    EXPECT_EQ(got.message, expected.message) << score;
  }
}

std::string repeated(const std::string& text, std::size_t times) {
  std::string all;
  for (std::size_t i = 0; i < times; ++i) all += text;
  return all;
}

// Converts |score| and the plain converter converts it too: the outcome, the
// roll and the message must agree.
void expect_plain_conversion(const std::string& score, const std::string& what) {
  SourceFile source(score);
  const Converted got = convert_stream(source.file);
  const reference_result expected = reference_convert(score, "song.txt");
  ASSERT_EQ(got.status, expected.converted ? status_success : status_failure) << what;
  ASSERT_EQ(got.roll, expected.roll) << what;
  ASSERT_EQ(got.message, expected.message) << what;
}

TEST(Convert, LinesThatEndAtEveryPlaceOfAWindow) {
  // Each kind of line is placed after a first line of every length, so that
  // its end, and the CR of a CR LF, fall at every place of the window the
  // fast path reads, and past it; the lines after it follow on.
  const std::string many = "C-2\nE-2G-2\nF#3B-1C-4\n\nxxxC-2\nTRANSPOSE,2\nA-1\tr\n";
  const std::string kinds[] = {
      "C-2E-2\n" + many,
      "C-2E-2\r\n" + many,
      "C-2\r\nE-2\r\n" + many,
      "C-2\tremark\r\n" + many,
      "C-2\t" + std::string(90, 'r') + "\n" + many,  // past the window
      "C-2E-2G-2C-3E-3G-3C-2E-2G-2C-3E-3G-3C-2E-2G-2C-3E-3G-3C-2E-2G-2\n" + many,  // 24 tokens
      std::string(130, 'k') + "\n" + many,  // past 127 characters
      repeated("E-2", 42) + "\n" + many,    // 126 characters
      repeated("E-2", 43) + "\n" + many,    // 129: cut at 127
      repeated("C-2", 42) + "C\n",          // 127 characters, the last token cut short
      std::string("C-2\0E-2\n", 8) + many,
      std::string("C-2\tr\0r\rr\n", 10) + many,
      "C-2\xc3\xa9\n" + many,
      "C-2\t\xc3\xa9t\xc3\xa9\n" + many,
      "\x80\n" + many,
      "C-2\rE-2\n" + many,
      "\tonly a remark\n" + many,
      "C\tone character before the remark\n" + many,
      "\t\n\t\r\n" + many,
      "TRANSPOSE,-20\nG-3\n" + many,
      "TRANSPOSE,0\n" + many,
      "C-2Cb2\n" + many,
  };
  for (const std::string& kind : kinds) {
    for (std::size_t first = 0; first < 2 * window_size + 4; ++first) {
      const std::string head = "Tune\n" + std::string(first / 3 * 3, 'x') + "\n";
      std::string score = head;
      score.append(first % 3, '\n');
      score += kind;
      score += many;
      expect_plain_conversion(score + "END\n", kind + " after " + std::to_string(first));
      // The last line without a line end, and no END.
      expect_plain_conversion(score + "C-2", kind + " unended after " + std::to_string(first));
    }
  }
}

// The lines a conversion reads token by token, and their neighbours: chords
// of every length up to and past the 127 characters kept, remarks whose line
// feed is just within the reach of the search for it and just past it,
// rests, "xxx", and TRANSPOSE lines of every length, usual or not.
std::vector<std::string> token_line_kinds() {
  const char* const tokens[] = {"C-2", "Eb3", "G#1", "C-4", "Bb1", "F-3", "A-2"};
  std::vector<std::string> kinds;
  for (std::size_t n = 0; n <= 44; n = n == 14 ? 40 : n + 1) {
    std::string chord;
    for (std::size_t t = 0; t < n; ++t) chord += tokens[(n + t) % 7];
    kinds.push_back(chord + "\n");
    kinds.push_back(chord + "\r\n");
    kinds.push_back(chord + "\tr\n");
    kinds.push_back(chord + "C\n");  // cut short
    std::string with_xxx = chord + "xxx";
    with_xxx += chord;
    kinds.push_back(with_xxx + "\n");
    kinds.push_back(chord + "\r");
    kinds.push_back(chord + std::string("\0\n", 2));
  }
  for (const int length : {0, 1, 2, 14, 15, 16, 17, 29, 30, 31, 32, 33, 40}) {
    const std::string remark(static_cast<std::size_t>(length), 'r');
    kinds.push_back("E-2\t" + remark + "\n");
    kinds.push_back("E-2G-2\t" + remark + "\r\n");
    kinds.push_back("\t" + remark + "\n");
    kinds.push_back(repeated("E-2", 42) + "\t" + remark + "\n");
    kinds.push_back("C-2xxxE-2\t" + remark + "\n");
  }
  // Remarks far past the near reach, up to where the line reader takes the
  // line as two: 997 characters before the line feed are one line, 998 two.
  for (const std::size_t length :
       {std::size_t{160}, std::size_t{996}, std::size_t{997}, std::size_t{998}, std::size_t{999}}) {
    const std::string remark(length, 'r');
    kinds.push_back("E-2\t" + remark.substr(4) + "\n");
    kinds.push_back("E-2G-2\t" + remark.substr(7) + "\r\n");
    kinds.push_back("\t" + remark.substr(1) + "\n");
    kinds.push_back(repeated("E-2", 42) + "\t" + remark.substr(127) + "\n");
    kinds.push_back("C-2xxxE-2\t" + remark.substr(10) + "\n");
    kinds.push_back("E-2\t" + remark.substr(13) + std::string("\tr\0r\rr\x80\x01r", 9) + "\n");
  }
  for (const char* line : {"TRANSPOSE,5",
                           "TRANSPOSE,-5",
                           "TRANSPOSE,+5",
                           "TRANSPOSE,20",
                           "TRANSPOSE,-20",
                           "TRANSPOSE,+20",
                           "TRANSPOSE,21",
                           "TRANSPOSE,0",
                           "TRANSPOSE,05",
                           "TRANSPOSE,-05",
                           "TRANSPOSE,123",
                           "TRANSPOSE,",
                           "TRANSPOSE",
                           "TRANSPOSE, 5",
                           "TRANSPOSE,5x",
                           "TRANSPOSE,5\tr",
                           "TRANSPOSE,-2\r",
                           "TRANSPOSED,5",
                           "TRANSPOSE;5",
                           "T",
                           "TR-2",
                           "xxx",
                           "xxxC-2",
                           "C-2xxx",
                           "C-2xxy",
                           "C-2xyx",
                           "C-2yxx",
                           "xxxxxy",
                           "C-2E-2G-2A-2C-3xxxD-2xx!",
                           "xx",
                           "\nxx",  // a line feed, then a token whose place is that of "xxx"
                           "x",
                           "xxxTRANSPOSE,3",
                           "END",
                           "ENDC-2",
                           "E",
                           "",
                           "\t",
                           "\x80",
                           "C-2\xc3\xa9",
                           "C-2\x01",
                           "C-2E-2\x08r",
                           "C-2\x0b",
                           "\x0c",
                           "C-2\x1f"}) {
    kinds.push_back(std::string(line) + "\n");
    kinds.push_back(std::string(line) + "\r\n");
  }
  // "xxx" with notes at the two furthest amounts, then back to the first.
  kinds.push_back(
      "TRANSPOSE,20\nxxx\nxxxC-2\nC-2xxxE-2\nG-1C-2E-2xxx\r\nE-2xxxG-1\tr\nTRANSPOSE,2\n");
  kinds.push_back(
      "TRANSPOSE,-20\nxxx\nxxxC-4\nC-4xxxD#3\nG-3C-4D#3xxx\r\nD#3xxxC-4\tr\nTRANSPOSE,2\n");
  return kinds;
}

TEST(Convert, TokenLinesAtEveryDistanceFromTheEnd) {
  // Each kind of line ends a score at every distance from its end, the end
  // of the last block, near the reach of the token loop and near the line's
  // own end; the lines after it are a rest or two and short chords, the last
  // one without its line end in every other score.
  for (const std::string& kind : token_line_kinds()) {
    for (std::size_t after = 0; after <= token_line_reach + 8; ++after) {
      const std::size_t distance = kind.size() + after;
      if (after > 12 && (distance + 8 < token_line_reach || distance > token_line_reach + 8))
        continue;
      std::string score = "Tune\nTRANSPOSE,2\nC-2\n" + kind;
      score.append(after % 4, '\n');
      score += repeated("C-2\n", after / 4);
      expect_plain_conversion(score + (after % 2 ? "END" : "END\n"),
                              kind + " then " + std::to_string(after));
    }
  }
}

TEST(Convert, TokenLinesAtEveryPlaceOfABlock) {
  // Each kind of line, after the others, at every place before and past the
  // end of the first block, so that the token loop meets it there.
  const std::vector<std::string> kinds = token_line_kinds();
  std::string all;
  for (const std::string& kind : kinds) all += kind + "C-2E-2\n";
  const std::size_t block_end = std::max<std::size_t>(io_block_size, 4 * token_line_reach);
  for (std::size_t back = 0; back <= token_line_reach + 8; ++back) {
    std::string score = "Tune" + std::string(back % 4, 'x') + "\n";
    while (score.size() + back + 4 <= block_end) score += "G-2\n";
    score.append(block_end - back - score.size(), '\n');
    expect_plain_conversion(score + all + "END\n", "back " + std::to_string(back));
  }
}

TEST(Convert, LongRemarksAcrossTheEndOfABlock) {
  // A line with a remark far longer than the near reach, placed so that its
  // line feed falls just before, at and just past the end of the first
  // block, while the line starts where the token loop reads it.
  for (const std::size_t length : {std::size_t{200}, std::size_t{997}, std::size_t{998}}) {
    const std::string remark(length, 'r');
    const std::string kinds[] = {"E-2\t" + remark.substr(4), "\t" + remark.substr(1),
                                 "C-2xxxE-2\t" + remark.substr(10)};
    for (const std::string& kind : kinds) {
      // The end of a block, the line and more before it.
      std::size_t block_end = io_block_size;
      while (block_end < kind.size() + 4 * token_line_reach) block_end += io_block_size;
      for (std::size_t shift = 0; shift <= 6; ++shift) {
        // The line feed at block_end - 3 + shift.
        const std::size_t start = block_end - 3 + shift - kind.size();
        std::string score = "Tune" + std::string(start % 4, 'x') + "\n";
        while (score.size() + 4 <= start) score += "G-2\n";
        score.append(start - score.size(), '\n');
        score += kind + "\nC-2E-2\n\t" + remark.substr(1) + "\nE-2\nEND\n";
        expect_plain_conversion(score, std::to_string(kind.size()) + " characters, line feed at " +
                                           std::to_string(shift) + " from 3 before the end");
      }
      // The score ends within the line, in its second block, where the
      // first block held line feeds.
      std::string score = "Tune\n";
      while (score.size() < block_end + 200) score += "G-2\n";
      expect_plain_conversion(score + kind, std::to_string(kind.size()) + " characters, unended");
    }
  }
}

TEST(Convert, LinesAcrossManyWindowsAndBlocks) {
  // Lines of every length from none to 40 characters, LF and CR LF, over
  // several blocks, so that windows meet lines at every offset and meet the
  // block's end.
  std::string lf = "Tune\n";
  std::string crlf = "Tune\r\n";
  const char* const tokens[] = {"C-2", "Eb3", "G#1", "xxx", "C-4", "Bb1", "F-3"};
  for (std::size_t i = 0; lf.size() < 3 * io_block_size + 500; ++i) {
    std::string line;
    for (std::size_t t = 0; t < i % 14; ++t) line += tokens[(i + t) % 7];
    if (i % 11 == 0) line += "\tremark";
    if (i % 97 == 0) line = "TRANSPOSE," + std::to_string(static_cast<int>(i % 9) - 4);
    if (i % 97 == 0 && i % 9 == 4) line = "TRANSPOSE,3";
    lf += line + "\n";
    crlf += line + (i % 13 == 0 ? "\n" : "\r\n");
  }
  expect_plain_conversion(lf + "END\n", "LF");
  expect_plain_conversion(crlf + "END\r\n", "CR LF, with some LF");
}

}  // namespace
