// vok import: a score that fits the instrument, from a Standard MIDI File.
#ifndef VOK_MIDI_IMPORT_H
#define VOK_MIDI_IMPORT_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

struct import_options {
  std::string output;         // the score's file; "-" for standard output
  bool force = false;         // replace an existing file
  bool quiet = false;         // no summary
  std::vector<int> tracks;    // the tracks to take (from 1); all when empty
  std::vector<int> channels;  // the channels (1..16); all but 10 when empty
  bool list = false;          // only list the tracks
  int rows_per_beat = 0;      // 0: the smallest that fits every onset
  bool shift_auto = true;
  int shift = 0;      // semitones, when not automatic
  bool fold = true;   // move notes outside the range by octaves, else drop them
  bool held = false;  // a note marks every row it sounds, not its onset alone
};

// Reads the MIDI file |name| and writes a score that vok_compiler always
// converts, or lists its tracks. Returns the exit status.
int import_midi(const std::string& name, const import_options& options);

struct midi_song;
struct import_summary {
  std::size_t notes;  // read from the chosen tracks and channels
  int shift;
  long folded;
  long dropped;
  int rows_per_beat;
  long long rows;  // written
};

// Writes the score of |song| (from the file |name|) to |out|, as import_midi()
// does, and tells what it did in |summary|. False, with a message, when the
// music would take more rows than a score should have.
bool write_imported_score(const midi_song& song, const char* name, const import_options& options,
                          std::FILE* out, import_summary* summary);

#endif  // VOK_MIDI_IMPORT_H
