/*
 * Reads a roll as a state machine over its lines. start_roll() sets the first stage, and each
 * next_roll_row() call goes on from the stage the last one left, the first call passing the tag,
 * header and empty row on its way to a row. read_text() cuts a long line to a fixed buffer but
 * reports its true length, so that damage shows. Problems go through damaged() to the sink and the
 * counts, and reading goes on, except after a wrong tag.
 */
#include "roll_reader.h"

#include <cstring>
#include <string>

namespace {

enum stage { tag_line, header_line, empty_row_line, row_lines, after_end, not_a_roll };

constexpr std::size_t text_size = 256;  // longer lines are damaged, and cut

// Reads one line without its line ending into |text|; sets |*length| to its
// length in the file (which may exceed what |text| holds) and |*ended| to
// whether a line feed ended it. False at the end of the file.
bool read_text(roll_reader* roll, char* text, std::size_t* length, bool* ended) {
  std::size_t n = 0;
  int c;
  while ((c = std::getc(roll->file)) != EOF && c != '\n') {
    // n counts on past the buffer, so a length of text_size or more tells the caller that the text
    // was cut.
    if (n + 1 < text_size) text[n] = static_cast<char>(c);
    ++n;
  }
  if (c == EOF && std::ferror(roll->file)) roll->failed = true;
  *ended = c == '\n';
  // A last line without a line feed is still returned as a line, with |*ended| false; the next
  // call then finds nothing and ends.
  if (c == EOF && n == 0) return false;
  // A CR before the line feed belongs to the line end (a roll written on Windows).
  const std::size_t kept = n < text_size ? n : text_size - 1;
  // n == kept holds only when the whole line was stored; without that test text[n - 1] could lie
  // beyond the buffer.
  if (*ended && n > 0 && n == kept && text[n - 1] == '\r') --n;
  *length = n;
  text[n < text_size ? n : text_size - 1] = '\0';
  ++roll->line;
  return true;
}

// True when the line read, |length| bytes, is exactly |expected|: a NUL in it
// never makes it shorter.
bool is_line(const char* text, std::size_t length, const char* expected) {
  return length == std::strlen(expected) && std::memcmp(text, expected, length) == 0;
}

// The problem takes the number of the line read last, so this must be called before another line
// is read.
void damaged(roll_reader* roll, const std::string& text) {
  problem p;
  p.file = roll->name;
  p.line = roll->line;
  p.code = "damaged-roll";
  p.message = text;
  report(&roll->counts, roll->sink, p);
}

// What is wrong with a row line, or empty when it is a row.
std::string row_problem(const char* text, std::size_t length) {
  if (length != static_cast<std::size_t>(row_length))
    return "a row has 5 characters, this line " + std::to_string(length) + ": " +
           quoted(text, length < 40 ? length : 40);
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x40 || c > 0x7f)
      return "character " + std::to_string(i + 1) + " of the row " + quoted(text, length) +
             " is outside @ to 0x7F";
  }
  return std::string();
}

}  // namespace

// The file's position is not touched: reading starts where the file stands, so a second pass needs
// a rewind first.
void start_roll(roll_reader* roll, std::FILE* file, const char* name, const problem_sink& sink) {
  roll->file = file;
  roll->name = name;
  roll->sink = sink;
  roll->counts = diagnostics();
  roll->line = 0;
  roll->rows = 0;
  roll->complete = false;
  roll->failed = false;
  roll->stage = tag_line;
  roll->header_is_end = false;
  roll->header[0] = '\0';
}

bool next_roll_row(roll_reader* roll, char row[row_length]) {
  if (roll->stage == not_a_roll) return false;
  char text[text_size];
  std::size_t length;
  bool ended;
  while (read_text(roll, text, &length, &ended)) {
    const bool whole = length < text_size;
    const std::size_t kept = whole ? length : text_size - 1;  // what |text| holds
    // Reported, but the line is still handled below, so a last row that lacks its line end is
    // delivered all the same.
    if (!ended) damaged(roll, "the last line has no line end, so the file was cut short");
    switch (roll->stage) {
      case tag_line:
        // The stage moves on before the line is checked, here and in the next two cases, so a
        // damaged line still takes its place and the next is not mistaken for it.
        roll->stage = header_line;
        if (is_line(text, length, roll_tag)) break;
        if (std::strncmp(text, "VOK,", 4) == 0)
          damaged(roll, "the roll format " + quoted(text + 4, kept - 4) +
                            " is not known: this reads VOK,1.1");
        else
          damaged(roll,
                  "no tag line VOK,1.1: this is not a roll file (a score becomes one with vok "
                  "compile)");
        // Nothing more can be said of the rest.
        roll->stage = not_a_roll;
        return false;
      case header_line:
        roll->stage = empty_row_line;
        if (!whole || length > static_cast<std::size_t>(line_size - 1)) {
          damaged(roll, "the header has " + std::to_string(length) +
                            " characters, more than the 127 a roll's header holds");
        } else if (std::strpbrk(text, "\t\r") || std::strlen(text) != length) {
          damaged(roll, "the header holds a tab, CR or NUL, which no roll's header has");
        }
        // strncpy() adds no NUL when the text fills the space, hence the line after it. A damaged
        // header is kept too, cut to fit.
        std::strncpy(roll->header, text, line_size - 1);
        roll->header[line_size - 1] = '\0';
        roll->header_is_end = is_line(text, length, "END");
        break;
      case empty_row_line:
        roll->stage = row_lines;
        if (!is_line(text, length, "@@@@@"))
          damaged(roll, "the third line is " + quoted(text, kept < 40 ? kept : 40) +
                            ", not the empty row @@@@@");
        break;
      case row_lines:
        if (is_line(text, length, "END")) {
          roll->stage = after_end;
          roll->complete = true;
          break;
        }
        // The row is still checked and delivered after this message.
        if (roll->header_is_end) {
          damaged(roll, "a row after a header that reads END, which ends the score at once");
        }
        {
          const std::string problem = row_problem(text, length);
          // A damaged row is neither delivered nor counted, so the good rows after it number one
          // lower than their place in the file.
          if (!problem.empty()) {
            damaged(roll, problem);
            break;
          }
        }
        // row_problem() has made sure of exactly row_length characters. |row| gets no closing NUL,
        // so it is not a C string.
        std::memcpy(row, text, row_length);
        ++roll->rows;
        return true;
      default:
        damaged(roll, "a line after END");
        // One message for all that follows.
        while (read_text(roll, text, &length, &ended)) {
        }
        return false;
    }
  }
  // A read error is told first, since it also leaves the roll without its END line.
  if (roll->failed) {
    damaged(roll, "cannot be read from here on");
  } else if (!roll->complete) {
    if (roll->stage == tag_line) {
      ++roll->line;
      damaged(roll, "the file is empty: no tag line VOK,1.1");
    } else {
      damaged(roll, "no END line: unfinished, the conversion that wrote it failed");
    }
  }
  return false;
}

std::uint32_t notes_of_row(const char row[row_length]) {
  std::uint32_t notes = 0;
  // One bit a note, so note_count may not exceed 32.
  for (int k = 0; k < note_count; ++k)
    if (has_note(row, k)) notes |= std::uint32_t{1} << k;
  return notes;
}

int holes_of(const char row[row_length]) {
  int holes = 0;
  for (int k = 0; k < note_count; ++k) holes += has_note(row, k) ? 1 : 0;
  return holes;
}

roll_summary summarize_roll(std::FILE* file, const char* name, const problem_sink& sink) {
  roll_reader roll;
  start_roll(&roll, file, name, sink);
  roll_summary summary;
  char row[row_length];
  while (next_roll_row(&roll, row)) {
    summary.holes += holes_of(row);
    for (int k = 0; k < note_count; ++k) {
      if (!has_note(row, k)) continue;
      // -1 means no hole yet and is below every note, so the lowest needs this first setting while
      // the highest does not.
      if (summary.lowest < 0) summary.lowest = k;
      if (k < summary.lowest) summary.lowest = k;
      if (k > summary.highest) summary.highest = k;
    }
  }
  summary.header = roll.header;
  summary.rows = roll.rows;
  summary.complete = roll.complete;
  summary.errors = roll.counts.errors;
  std::rewind(file);
  return summary;
}
