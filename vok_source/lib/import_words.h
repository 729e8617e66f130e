// What vok import tells of the music it read and wrote, in words: the
// warnings (a grid that does not keep the music, onsets off the grid,
// running status, a jump with nowhere to go) and what it moved, dropped,
// left out or cut short. The command and the page say the same words.
#ifndef VOK_IMPORT_WORDS_H
#define VOK_IMPORT_WORDS_H

#include <string>

#include "musicxml.h"
#include "score_from_song.h"
#include "song.h"

// The things an import tells, each a line of its own.
enum class import_told {
  grid_loses,      // warning: no grid (or not the one asked for) keeps a MIDI file's music
  off_grid,        // warning: a notated song's onsets off the grid
  running_status,  // warning: running status taken after a meta or system exclusive event
  repeats,         // notes struck again too soon, moved a row later or dropped
  replayed_bars,   // the bars the repeats and endings play, of those written
  capped_repeats,  // repeats played fewer times than written
  grace,           // grace notes left out
  grace_early,     // grace notes that would come before the song
  cue,             // cue notes left out
  unpitched,       // percussion notes left out
  beyond,          // notes beyond MIDI's keys left out
  worded_jumps,    // jumps followed from their words alone
  lost_jumps,      // warning: a dal segno or to coda with no mark to go to
};

// The words of |what|, as they follow "vok: FILE: ", for the import of
// |song| that |summary| tells of, with |options| and, for a notated song,
// |facts|; empty when there is nothing to tell. A warning's words start
// "warning: ". Only a notated song tells what its facts say and its
// onsets off the grid, and only a MIDI file that the grid loses music.
std::string import_words(import_told what, const song_data& song, const musicxml_facts& facts,
                         const import_summary& summary, const import_options& options);

#endif  // VOK_IMPORT_WORDS_H
