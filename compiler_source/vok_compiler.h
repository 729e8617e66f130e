// The converter driver: one run of vok_compiler, from its command line to the
// final wait for Enter, and the reading of the source file line by line.
#ifndef VOK_COMPILER_H
#define VOK_COMPILER_H

#include <cstddef>
#include <cstdio>

#include "roll_output.h"

constexpr int max_name_length = 1016;
constexpr int source_name_size = max_name_length + 1;
constexpr int roll_name_size = max_name_length + 4 + 1;  // ".vok" added at most
constexpr int line_size = 128;                           // 127 characters and a NUL
constexpr int chunk_length = 998;                        // taken from the file at a time

// Exit statuses besides the two of parse_parameters().
constexpr int status_success = 0;
constexpr int status_failure = 1;

// Checks that exactly one argument, of at most 1016 characters, was given and
// copies it into |source_name| (source_name_size bytes). Returns 0, or -1 for a
// wrong number of arguments and -2 for a name too long; before returning -1 or
// -2 it has printed the message and "Hit CR to exit" on standard error and has
// waited for Enter.
int parse_parameters(int argc, char** argv, char* source_name);

// Writes into |roll_name| (roll_name_size bytes) the source name with
// everything from its last "." replaced by ".vok", or with ".vok" appended when
// it has no ".". The last "." counts wherever it stands, in a folder name too.
void construct_output_filename(const char* source_name, char* roll_name);

// A source file being read: |buffer| holds what was taken from |stream| and
// not yet delivered as lines, from |next| to |end|. |failed| records that the
// stream reported a read error; nothing more is read after one.
struct source_reader {
  std::FILE* stream;
  std::size_t next;
  std::size_t end;
  bool failed;
  char buffer[io_block_size];
};

void start_reading(source_reader* source, std::FILE* stream);

// Fills |line| (line_size bytes) with the next line of |source|: at most 998
// characters are taken from the file, up to and including a line feed; the
// line ends at the first tab, CR, LF or NUL of them and keeps at most 127
// characters. Returns false, with |line| empty, when nothing could be read;
// source->failed then tells a read error from the end of the file.
bool getline(source_reader* source, char* line);

// True for the characters that end the part of a line that is read: tab, CR,
// NUL and line feed.
bool ends_text(char c);

// The usual line is scanned scan_block_size characters at a time: tells how
// many of the scan_block_size characters at |at| come before the first one
// for which ends_text() is true (scan_block_size when there is none).
extern const std::size_t scan_block_size;
std::size_t plain_bytes(const char* at);

// Converts the open |source| into the open |roll|: the tag line, the header
// line, the empty row, one row for each note line and the "END" line. Returns
// status_success, or status_failure after printing the failure's message on
// standard error ("Cannot read" for a read error of the source, whatever was
// read before it); the roll file then holds what was written before the
// fault. The names are used in messages only.
int convert(std::FILE* source, std::FILE* roll, const char* source_name, const char* roll_name);

// Flushes standard output and standard error, then reads standard input up
// to a line feed or its end.
void wait_for_enter();

// The whole run, with the arguments in UTF-8; returns the exit status.
int run_vok_compiler(int argc, char** argv);

#endif  // VOK_COMPILER_H
