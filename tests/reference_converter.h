// A plain converter written for the tests: the score's rules done the slow and
// obvious way (lines cut one character at a time, transposition stepped one
// semitone at a time, notes found by name in a list), to compare the real
// conversion with on any bytes.
#ifndef VOK_TESTS_REFERENCE_CONVERTER_H
#define VOK_TESTS_REFERENCE_CONVERTER_H

#include <string>
#include <vector>

// |token| (one to three characters) shifted by |amount| semitones one step at
// a time, flats first read as the sharp below; "xxx" stays as it is.
std::string reference_transpose(std::string token, int amount);

// The lines the reader must deliver from these bytes: chunks of at most 998
// characters or up to a line feed, each cut at its first tab, CR, LF or NUL
// and kept to 127 characters.
std::vector<std::string> reference_lines(const std::string& score);

struct reference_result {
  bool converted;       // the score ended at an END line
  std::string roll;     // the roll file's bytes, LF line ends
  std::string message;  // what goes to standard error, without "Hit CR to exit"
};

// Converts the bytes of a score as a Linux text stream delivers them.
reference_result reference_convert(const std::string& score, const std::string& source_name);

#endif  // VOK_TESTS_REFERENCE_CONVERTER_H
