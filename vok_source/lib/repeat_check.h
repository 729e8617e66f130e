// The comb's limit: a tooth struck again too soon after its last note does
// not sound. A note that sounds again closer along the strip than the
// profile's repeat distance is found here, for the check (a warning at the
// second note, with a fix where moving it a row later keeps the tune) and
// the import (which moves or drops it). A row is the profile's beat divided
// by the rows a beat.
#ifndef VOK_REPEAT_CHECK_H
#define VOK_REPEAT_CHECK_H

#include <cstdio>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "strip_profile.h"

// The fewest rows between two strikes of one note that the comb allows:
// rows at least the repeat distance apart (exactly at it is allowed).
long least_rows_apart(const strip_profile& profile, int rows_per_beat);

// The warning's words: "C-3 sounds again 2 mm after the last one; the comb
// needs 4 mm".
std::string repeat_words(int note, long rows_apart, const strip_profile& profile,
                         int rows_per_beat);

// The most repeat warnings one check reports; the one after them says how
// many more there are.
constexpr std::size_t most_repeat_warnings = 1000;

// The repeats too close in the score open as |score| (read from its start,
// then rewound), a warning each (named |name|) in file order, at most
// most_repeat_warnings and then one that counts the rest. The rows per beat
// are the score's (its header's remark, else one). A score with an error
// gives none: its roll is not made. A warning carries a fix when the note
// can go one row later: that row is the next line, does not have the note,
// and the move leaves the note far enough from its last strike and its
// next, and from the strike before it, which is not itself being moved.
std::vector<problem> find_repeats(std::FILE* score, const char* name, const strip_profile& profile);

// The same for the score held in the |length| bytes at |bytes|.
std::vector<problem> find_repeats_bytes(const char* bytes, std::size_t length, const char* name,
                                        const strip_profile& profile);

#endif  // VOK_REPEAT_CHECK_H
