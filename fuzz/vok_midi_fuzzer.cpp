// Fuzz target: arbitrary bytes as a MIDI file, read by vok's reader. It must
// end in a song or a message, never a crash, a hang or a huge allocation;
// what it reads must hold together: notes by onset, each ending at or after
// it, keys, channels and tracks in range; and the score imported from it
// (the grid tried, the tempo of each row) comes out or is refused with words.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz_files.h"
#include "midi_file.h"
#include "score_from_song.h"

namespace {
const std::string song_name = fuzz_file("song.mid");
const std::string score_name = fuzz_file("song.txt");
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  write_fuzz_file(song_name, data, size);
  std::FILE* file = std::fopen(song_name.c_str(), "rb");
  if (!file) std::abort();
  song_data song;
  problem why;
  const bool read = read_midi(file, &song, &why);
  std::fclose(file);
  if (!read) {
    if (why.message.empty()) std::abort();
    return 0;
  }
  if (song.division <= 0 || song.division > 0x7FFF || song.tracks.empty()) std::abort();
  for (std::size_t i = 0; i < song.notes.size(); ++i) {
    const song_note& n = song.notes[i];
    if (n.key > 127 || n.length == 0xFFFFFFFFu || n.channel < 1 || n.channel > 16 || n.track < 1 ||
        n.track > song.tracks.size())
      std::abort();
    if (i > 0 && song.notes[i - 1].onset > n.onset) std::abort();
  }
  std::FILE* out = std::fopen(score_name.c_str(), "wb");
  if (!out) std::abort();
  import_options options;
  options.max_rows = 20000;  // the work stays bounded by the rows
  import_summary summary;
  problem unwritten;
  if (!write_imported_score(song, "song.mid", options, out, &summary, &unwritten) &&
      unwritten.message.empty())
    std::abort();
  std::fclose(out);
  return 0;
}
