// The roll that a file stands for: a roll file as it is, or the roll that a
// score converts into (kept in a scratch file), with the score's timing and
// bars from its remarks.
#ifndef VOK_ROLL_SOURCE_H
#define VOK_ROLL_SOURCE_H

#include <cstdio>

#include "score_timing.h"

struct roll_source {
  std::FILE* roll = nullptr;       // read from its start
  std::FILE* converted = nullptr;  // owned: the roll of a score
  bool from_score = false;
  timing time;  // a roll's: the defaults
};

// True when the open |file| starts as a roll file does; rewinds it.
bool is_roll(std::FILE* file);

// Makes |source| the roll of the open |file| (named |name| in messages): the
// file itself when it starts as a roll file does, or with the tag of another
// version, or is named NAME.vok; else the roll it converts into as a score.
// False, after "vok: NAME: WHY", for a score with errors, which has none.
// |doing| says what is not done then ("not played").
bool open_roll_source(std::FILE* file, const char* name, const char* doing, roll_source* source);

void close_roll_source(roll_source* source);

#endif  // VOK_ROLL_SOURCE_H
