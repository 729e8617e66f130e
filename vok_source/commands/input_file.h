// The file a command reads: opened by name ("-" for standard input) and read
// from its start as often as the command needs. What comes through a pipe, a
// terminal or a device is read once, to its end, into a scratch file, so that
// every pass sees the same bytes and nothing is lost.
#ifndef VOK_INPUT_FILE_H
#define VOK_INPUT_FILE_H

#include <cstdint>
#include <cstdio>
#include <string>

struct input_file {
  std::FILE* file = nullptr;   // what the command reads
  std::FILE* named = nullptr;  // the file as named, kept open to be told apart from outputs
  std::string name;            // as given
  std::string shown;           // for messages: escaped, and "<stdin>" for "-"
};

// Opens |name| with |mode| ("r" or "rb"); false after printing
// "vok: NAME: is a folder, not a |kind|" or "vok: NAME: cannot be opened: WHY"
// (or "cannot be read") when it cannot be read. Of what comes through a pipe
// or from a device, the first |most| bytes are kept and the rest not read,
// for a reader that refuses a file longer than |most| - 1 bytes.
bool open_input(input_file* in, const std::string& name, const char* mode, const char* kind,
                std::uintmax_t most = UINTMAX_MAX);

// Closes what open_input() opened.
void close_input(input_file* in);

// True when writing the file |target| would write onto the input |in|: the
// same name, or the same file by another name or a link.
bool is_input(const input_file& in, const std::string& target);

// Copies the rest of |from| to |to|; false when either could not be read or
// written.
bool copy_stream(std::FILE* from, std::FILE* to);

#endif  // VOK_INPUT_FILE_H
