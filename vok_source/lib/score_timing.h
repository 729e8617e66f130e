// The time of a score, from the remarks that vok import writes and anyone may
// write: "tempo 120 bpm, 4 rows per beat" in the header's remark, and
// "tempo N bpm" in the remark of a row where the tempo changes. A row is one
// beat divided by the rows a beat; a score that says nothing (and a roll,
// which has no remarks) has one row a beat, as a line is a beat.
#ifndef VOK_SCORE_TIMING_H
#define VOK_SCORE_TIMING_H

#include <cstddef>
#include <cstdio>
#include <vector>

// A tempo from a row on, in beats a minute.
struct tempo_change {
  long row;  // from 0
  double bpm;
};

// A bar that starts on a row, as the score's remarks number it ("bar 12").
struct bar_start {
  long row;  // from 0
  long bar;
};

struct timing {
  int rows_per_beat = 1;
  std::vector<bar_start> bars;       // by row
  std::vector<tempo_change> tempos;  // by row; the first at row 0 (100 bpm unless stated)
  bool stated = false;               // the header's remark gives the tempo
};

// Reads the timing of the score open as |score| from its start; rewinds it.
// Tempos outside 4 to 1000 bpm and rows per beat outside 1 to 64 are not taken.
timing timing_of_score(std::FILE* score);

// The rows a beat of the score open as |score|, from its header line alone,
// by the same rule; rewinds it.
int rows_per_beat_of_score(std::FILE* score);

// The same for the score held in the |length| bytes at |bytes|.
int rows_per_beat_of_bytes(const char* bytes, std::size_t length);

#endif  // VOK_SCORE_TIMING_H
