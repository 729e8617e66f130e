// vok score: a score that vok_compiler turns into the same roll, byte for byte.
#ifndef VOK_DECOMPILE_H
#define VOK_DECOMPILE_H

#include <cstdio>
#include <string>

struct roll_summary;

// Writes the score of the undamaged roll open as |file| (|summary| from
// summarize_roll()) to |out|.
void write_score(std::FILE* file, const char* name, const roll_summary& summary, std::FILE* out);

#endif  // VOK_DECOMPILE_H
