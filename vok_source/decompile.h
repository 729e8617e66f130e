// vok score: a score that vok_compiler turns into the same roll, byte for byte.
#ifndef VOK_DECOMPILE_H
#define VOK_DECOMPILE_H

#include <cstdio>
#include <string>

// Writes the score of the roll |name| to |output| ("-" or empty for standard
// output); an existing file is replaced only with |force|. The score is the
// header, one note line per row (its notes rising, as natural and sharp
// tokens; an empty line for an empty row) and END. A damaged roll is refused.
// Returns the exit status.
int decompile_roll(const std::string& name, const std::string& output, bool force, bool quiet);

struct roll_summary;

// Writes the score of the undamaged roll open as |file| (|summary| from
// summarize_roll()) to |out|.
void write_score(std::FILE* file, const char* name, const roll_summary& summary, std::FILE* out);

#endif  // VOK_DECOMPILE_H
