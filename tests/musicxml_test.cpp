// Text from a MusicXML file as the song keeps it: XML's entities and
// character references decoded at the bounds of each UTF-8 length, and
// what is no reference left as written.
#include "musicxml.h"

#include <gtest/gtest.h>

#include <string>

#include "song.h"

namespace {

std::string song_with_title(const std::string& title) {
  return "<?xml version=\"1.0\"?>\n<score-partwise><work><work-title>" + title +
         "</work-title></work><part-list><score-part id=\"P1\"><part-name>Piano</part-name>"
         "</score-part></part-list><part id=\"P1\"><measure number=\"1\"><attributes>"
         "<divisions>1</divisions></attributes><note><pitch><step>C</step><octave>4</octave>"
         "</pitch><duration>1</duration></note></measure></part></score-partwise>\n";
}

TEST(MusicXml, ReferencesDecodedAtEachBound) {
  const struct {
    const char* written;
    const char* kept;
  } cases[] = {
      {"a&amp;b", "a&b"},
      {"&lt;&gt;&quot;&apos;", "<>\"'"},
      {"&#65;&#x42;", "AB"},
      {"&#x7F;", "\x7F"},
      {"&#x80;", "\xC2\x80"},
      {"&#x7FF;", "\xDF\xBF"},
      {"&#x800;", "\xE0\xA0\x80"},
      {"&#xFFFF;", "\xEF\xBF\xBF"},
      {"&#x10000;", "\xF0\x90\x80\x80"},
      {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
      {"&#x110000;", "\xEF\xBF\xBD"},  // past Unicode: the replacement character
      {"&#xD800;", "\xEF\xBF\xBD"},    // a surrogate
      {"&#xDFFF;", "\xEF\xBF\xBD"},
      {"&#xD7FF;", "\xED\x9F\xBF"},
      {"&#xE000;", "\xEE\x80\x80"},
      {"&#0;", "\xEF\xBF\xBD"},
      {"&#1114111;", "\xF4\x8F\xBF\xBF"},
      {"&#1114112;", "\xEF\xBF\xBD"},
      // No reference: kept as written.
      {"&;", "&;"},
      {"&#;", "&#;"},
      {"&#x;", "&#x;"},
      {"&#65", "&#65"},
      {"&#+65;", "&#+65;"},
      {"&# 65;", "&# 65;"},
      {"&#-1;", "&#-1;"},
      {"&#x+41;", "&#x+41;"},
      {"&#xG;", "&#xG;"},
      {"&am", "&am"},
      {"R&amp", "R&amp"},
      {"  Song  ", "Song"},  // white space around it trimmed
  };
  for (const auto& c : cases) {
    std::string text = song_with_title(c.written);
    song_data song;
    musicxml_facts facts;
    problem why;
    ASSERT_TRUE(read_musicxml(text, musicxml_options{}, &song, &facts, &why))
        << c.written << ": " << why.message;
    EXPECT_EQ(song.title, c.kept) << c.written;
  }
}

}  // namespace
