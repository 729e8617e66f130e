// MusicXML, as notation programs export it, read into the song (song.h,
// which a MIDI file is read into too) that vok import turns into a score:
// each part a track, each voice a channel, the times exact as written (ties
// joined, chords, backup and forward, tuplets as their durations give them),
// the repeats, endings and jumps followed in playing order, transposing
// instruments as they sound, and the title, composer, tempo marks and bar
// numbers kept. Partwise and timewise files are read; a compressed file
// (.mxl) is unpacked first. Damage is a message with its place, never a
// crash.
#ifndef VOK_MUSICXML_H
#define VOK_MUSICXML_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics.h"

struct song_data;

// A grace note played lasts a quarter note's 1/grace_part (a 32nd note),
// before the beat, its time taken from the note before.
constexpr int grace_part = 8;

// The most times a repeated passage is played, whatever its times say.
constexpr int most_repeat_plays = 16;

struct musicxml_part {
  std::string id;    // as the file has it ("P1")
  std::string name;  // its part name, if any
};

// What reading left out or could not follow, for the import's summary.
struct musicxml_facts {
  std::vector<musicxml_part> parts;  // track N of the song is parts[N - 1]
  long grace = 0;                    // grace notes left out, not played
  long grace_early = 0;              // grace notes played that would come before the song
  long cue = 0;                      // cue notes, which are shown and not played
  long unpitched = 0;                // percussion notes, which have no pitch
  long beyond = 0;                   // notes outside MIDI's keys, after transposing
  bool jumps = false;                // a dal segno or to coda without its mark, not taken
  std::string worded_jumps;          // jumps followed from their words alone: "'D.C.' in bar 8"
  long bars = 0;                     // bars in playing order
  long written_bars = 0;             // bars in the file
  // Repeats whose times ask for more than most_repeat_plays: how many, and
  // the first one's bar number and times as written.
  long capped_repeats = 0;
  long capped_bar = 0;
  long capped_times = 0;
};

struct musicxml_options {
  bool repeats = true;                   // follow repeats and endings, else the written order
  bool grace = false;                    // play grace notes, each grace_part of a quarter note
  std::uint64_t max_quarters = 1000000;  // the longest song read, in quarter notes
  std::size_t max_notes = 10000000;      // the most notes it may play
};

// The most notes the tremolos of a file may play, together: far more than a
// score has, and few enough that a small file cannot ask for much memory.
constexpr std::size_t most_tremolo_notes = 1000000;

// The most bytes a MusicXML file, or its unpacked score, may have.
constexpr std::size_t musicxml_limit = std::size_t{256} << 20;

// The most elements and attributes a MusicXML file may have together: a
// score as notation programs write it has about 17 for each note, and the
// parser takes up to 96 bytes for each, so that no text costs more than
// about 400 MB however it is written.
constexpr std::size_t musicxml_nodes = 4000000;

// True when |data| looks like XML: a byte order mark, white space or
// nothing before its first '<', or UTF-16 that starts so (utf16_text.h).
bool looks_like_xml(const char* data, std::size_t size);

// Reads the MusicXML document |text| (UTF-8, or UTF-16 that it turns into
// UTF-8 in place) into |song| and |facts|. False with
// "line L, column C: WHAT" or why the file is not read in |why|.
bool read_musicxml(std::string& text, const musicxml_options& options, song_data* song,
                   musicxml_facts* facts, problem* why);

// The path of the score in the archive whose META-INF/container.xml is
// |container|; false with why in |why|.
bool score_path_of_container(std::string& container, std::string* path, problem* why);

#endif  // VOK_MUSICXML_H
