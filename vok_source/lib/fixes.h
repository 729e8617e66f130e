// Applying the fixes that problems carry to the text of a score: edits of
// byte ranges of lines, and the fixes of the whole file (an END line added,
// lone CR line ends made LF).
#ifndef VOK_FIXES_H
#define VOK_FIXES_H

#include <string>
#include <vector>

#include "diagnostics.h"

// |text| with every edit of |fixes| made; edits that overlap one made
// already on the same line are left out. Lines are counted as the check
// counts them (by LF), columns in bytes from 1.
std::string apply_fixes(const std::string& text, const std::vector<edit>& fixes);

struct strip_profile;

// |*text|, a score, with every fix the check (on |profile|) offers made,
// round after round while it finds more, at most 16: what vok check --fix
// writes. |*made| is the number of fixes made.
void mend_text(std::string* text, const strip_profile& profile, long* made);

#endif  // VOK_FIXES_H
