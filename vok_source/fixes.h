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

#endif  // VOK_FIXES_H
