// vok score: the command, which reads a roll (or a score, converted first) by
// name and writes its score under the one rule for outputs.
#ifndef VOK_SCORE_COMMAND_H
#define VOK_SCORE_COMMAND_H

#include <string>

// Writes the score of the roll or score |name| to |output| ("-" or empty for standard
// output); an existing file is replaced only with |force|. The score is the
// header, one note line per row (its notes rising, as natural and sharp
// tokens; an empty line for an empty row) and END. A damaged roll or a score with errors is
// refused.
// Returns the exit status.
int decompile_roll(const std::string& name, const std::string& output, bool force, bool quiet);

#endif  // VOK_SCORE_COMMAND_H
