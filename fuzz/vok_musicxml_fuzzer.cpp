// Fuzz target: arbitrary bytes as MusicXML or a compressed .mxl, read by
// vok's reader and, when read, written as a score. It must end in a score or
// a message, never a crash, a hang or a huge allocation; what it reads must
// hold together: notes by onset, keys, voices and parts in range, bars in
// time order.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "musicxml.h"
#include "mxl_file.h"
#include "score_from_song.h"
#include "song.h"
#include "zip_archive.h"

namespace {
std::FILE* const nowhere = std::fopen("/dev/null", "wb");
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  problem why;
  if (is_zip(text.data(), text.size())) {
    std::string xml;
    if (!unpack_mxl(text, &xml, &why)) {
      if (why.message.empty()) std::abort();
      return 0;
    }
    text.swap(xml);
  }
  musicxml_options options;
  options.max_quarters = 100000;
  options.grace = (size & 1) != 0;  // grace notes played in half the inputs
  song_data song;
  musicxml_facts facts;
  if (!read_musicxml(text, options, &song, &facts, &why)) {
    if (why.message.empty()) std::abort();
    return 0;
  }
  if (song.origin != song_origin::notated_score || song.division < 1 || song.division > (1 << 20) ||
      song.tracks.size() != facts.parts.size() || song.tracks.empty())
    std::abort();
  for (std::size_t i = 0; i < song.notes.size(); ++i) {
    const song_note& n = song.notes[i];
    if (n.key > 127 || n.channel < 1 || n.channel > 16 || n.track < 1 ||
        n.track > song.tracks.size())
      std::abort();
    if (i > 0 && song.notes[i - 1].onset > n.onset) std::abort();
  }
  for (std::size_t i = 1; i < song.bars.size(); ++i)
    if (song.bars[i - 1].tick > song.bars[i].tick) std::abort();
  for (std::size_t i = 1; i < song.tempos.size(); ++i)
    if (song.tempos[i - 1].tick >= song.tempos[i].tick) std::abort();
  import_options import;
  import.max_rows = 100000;
  import_summary summary;
  write_imported_score(song, "song.musicxml", import, nowhere, &summary, &why);
  return 0;
}
