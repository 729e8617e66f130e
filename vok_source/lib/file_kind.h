// What a file holds: the one rule by which vok import and the page tell a
// MIDI file, MusicXML, a compressed .mxl and a roll apart, from the file's
// first bytes and, where those are neither's, its name.
#ifndef VOK_FILE_KIND_H
#define VOK_FILE_KIND_H

#include <cstddef>
#include <string>

enum class file_kind {
  midi,       // starts "MThd"
  mxl,        // a zip archive, or named .mxl
  musicxml,   // XML whose root is a score, or named .musicxml or .xml
  other_xml,  // XML of no evident kind: read as MusicXML, it says what it is
  roll,       // starts as the roll's tag line does ("VOK,"), of any version
  none,       // none of these (a score, say)
};

// The kind of the file named |name| whose first bytes are the |size| at
// |head| (the first 4096 are enough to tell).
file_kind kind_of_file(const char* head, std::size_t size, const std::string& name);

// True when |name| ends in ".musicxml" or ".xml", in any case.
bool named_as_musicxml(const std::string& name);

#endif  // VOK_FILE_KIND_H
