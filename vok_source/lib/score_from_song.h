// The score of a song (song.h) read from a Standard MIDI File or a
// MusicXML score: one that fits the instrument, written to a stream as vok
// import writes it, with the options it takes and what it did in words.
#ifndef VOK_SCORE_FROM_SONG_H
#define VOK_SCORE_FROM_SONG_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "strip_profile.h"

struct import_options {
  std::string output;         // the score's file; "-" for standard output
  bool force = false;         // replace an existing file
  bool quiet = false;         // no summary
  std::vector<int> tracks;    // the tracks to take (from 1); all when empty
  std::vector<int> channels;  // the channels (1..16); all but 10 when empty
  std::vector<int> parts;     // MusicXML: the parts to take (from 1); all when empty
  std::vector<int> voices;    // MusicXML: the voices (1..16); all when empty
  bool repeats = true;        // MusicXML: play repeats and endings, else the written order
  bool grace = false;         // MusicXML: play grace notes, before the beat
  bool list = false;          // only list the tracks, or the parts and voices
  int rows_per_beat = 0;      // 0: the grid that keeps the music
  int phase = -1;             // MIDI: the tick the grid starts at; -1: chosen
  bool shift_auto = true;
  int shift = 0;                 // semitones, when not automatic
  bool fold = true;              // move notes outside the range by octaves, else drop them
  bool held = false;             // a note marks every row it sounds, not its onset alone
  long long max_rows = 1000000;  // the most rows a score may have
  strip_profile profile;         // whose comb's limit a repeat keeps (repeat 0: none)
};

struct song_data;
struct musicxml_facts;

// The text `vok import --list` prints: each track with its name, channels,
// notes, lowest and highest note; for a notated song each part with its
// voices (|facts| gives the parts' ids).
std::string song_list(const song_data& song, const musicxml_facts* facts);

// Why the tracks and channels (parts and voices) |options| choose are not
// all in |song| ("has no track 3: its tracks are 1 to 2 (--list shows them)"),
// or empty when they are.
std::string missing_choice(const song_data& song, const import_options& options);

// How well the onsets fit a grid. A notated song's: those more than a
// tenth of a row off it, and the furthest, in parts of a row, notes struck
// together counted at the first of them. Every song's: the notes put on the
// row of a chord struck before them (within a sixteenth note and half a row),
// and the furthest after it, in parts of a row. A MIDI file's: the tick the
// grid starts at, the notes whose onset lies within 30 ms of their row (at
// the song's tempo there), the furthest in milliseconds, the notes merged
// into a hole a chord struck at another tick holds on the same row, and whether the
// grid keeps the music: 90% of the notes within 30 ms and at most 2% merged.
struct grid_fit {
  int rows_per_beat;
  long off;
  double furthest;
  long gathered;
  double spread;
  std::uint64_t phase = 0;
  long within = 0;
  double furthest_ms = 0;
  long merged = 0;
  bool keeps = true;
};

// Whether |within| and |merged| of |notes| keep the music.
bool keeps_music(long within, long merged, std::size_t notes);

struct import_summary {
  std::size_t notes;  // read from the chosen tracks and channels
  int shift;
  long folded;
  long dropped;
  int rows_per_beat;
  long long rows;  // written
  grid_fit fit;
  bool octaves;  // the shift is a whole number of octaves
  // Notes struck again sooner than the usual strip's comb allows (not with
  // --held): moved a row later where that row is free, else dropped.
  long repeats_moved = 0;
  long repeats_dropped = 0;
};

// The summary's words for the repeats an import moved and dropped ("2 notes
// struck again too soon were moved a row later, 1 was dropped: the comb
// needs 4 mm"), or empty when there were none.
std::string repeat_summary(const import_summary& s, const strip_profile& profile);

// What an import did, in words: "N notes read, shift +S, F folded, D
// dropped, R rows per beat, X rows".
std::string summary_words(const import_summary& s);

// Writes the score of |song| (from the file |name|) to |out|, as vok import
// does, and tells what it did in |summary|. The header line's remark gives
// the tempo and the rows per beat ("<tab>tempo 120 bpm, 4 rows per beat"),
// the tick the grid starts at when not 0 (", from tick 20"), and the
// composer when known (", by NAME"); the rows where the tempo changes have
// "tempo N bpm" in their remark: each row's tempo is the file's, and a row
// a tempo change falls inside plays as long as the file's map makes it.
// False, with why in |why| and nothing written, when the music would take
// more than |options.max_rows| rows.
bool write_imported_score(const song_data& song, const char* name, const import_options& options,
                          std::FILE* out, import_summary* summary, problem* why);

#endif  // VOK_SCORE_FROM_SONG_H
