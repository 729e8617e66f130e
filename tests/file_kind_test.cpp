// What a file holds, by its first bytes and then its name.
#include "file_kind.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "byte_fixtures.h"

namespace {

// The table sets head against name. MThd, PK, a MusicXML root element and a VOK line decide the
// kind whatever the name says, while a head that is other XML or nothing known gives way to a
// suffix, matched in either case: page.XML and ode.MXL.
TEST(FileKind, FirstBytesThenTheName) {
  const std::string bom = "\xEF\xBB\xBF";
  const struct {
    // Heads with NUL bytes are built with their length, as a bare literal would end at the first
    // NUL. The mark and the 16 characters of <score-partwise> in UTF-16 make 2 + 32 = 34 bytes.
    std::string head;
    std::string name;
    file_kind kind;
  } cases[] = {
      {std::string("MThd\0\0\0\x06", 8), "song.xml", file_kind::midi},
      {"PK\x03\x04rest", "song.mid", file_kind::mxl},
      {std::string("PK\x05\x06", 4) + std::string(18, '\0'), "empty.txt", file_kind::mxl},
      {"<?xml version=\"1.0\"?>\n<score-partwise version=\"4.0\">", "song", file_kind::musicxml},
      {bom + " \r\n<score-timewise>", "", file_kind::musicxml},
      {"<html><body>", "page.htm", file_kind::other_xml},
      {"<html><body>", "page.XML", file_kind::musicxml},
      {"<score-partwisex>", "a", file_kind::other_xml},
      {"VOK,1.1\nTune\n@@@@@\n", "tune.txt", file_kind::roll},
      {"VOK,2.0\r\n", "", file_kind::roll},
      {"Ode\nC-2\nEND\n", "ode.txt", file_kind::none},
      {"Ode\nC-2\nEND\n", "ode.MXL", file_kind::mxl},
      {"Ode\nC-2\nEND\n", "ode.musicxml", file_kind::musicxml},
      {"Ode\nC-2\nEND\n", ".xml", file_kind::none},  // a name that is only the suffix
      // UTF-16, either byte order, with a byte order mark or without.
      {std::string("\xFF\xFE<\0s\0c\0o\0r\0e\0-\0p\0a\0r\0t\0w\0i\0s\0e\0>\0", 34), "a",
       file_kind::musicxml},
      {std::string("\0<\0s\0c\0o\0r\0e\0-\0t\0i\0m\0e\0w\0i\0s\0e\0 ", 32), "a",
       file_kind::musicxml},
      {std::string("\xFE\xFF\0<\0h\0t\0m\0l\0>", 12), "a", file_kind::other_xml},
      {std::string("\xFE\xFF\0<\0h\0t\0m\0l\0>", 12), "a.xml", file_kind::musicxml},
      {"MTh", "", file_kind::none},
      {"", "", file_kind::none},
  };
  // The kinds are compared as ints, so a failure prints their numbers.
  for (const auto& c : cases)
    EXPECT_EQ(static_cast<int>(kind_of_file(c.head.data(), c.head.size(), c.name)),
              static_cast<int>(c.kind))
        << c.head.substr(0, 12) << " named " << c.name;
}

}  // namespace
