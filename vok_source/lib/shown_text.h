// Text from a file or a command line, made safe to print: what a terminal
// would act on (control characters, C1 controls, bytes that are not UTF-8)
// is shown as \xNN, everything else as it is.
#ifndef VOK_SHOWN_TEXT_H
#define VOK_SHOWN_TEXT_H

#include <string>

std::string shown(const std::string& text);

// True when |text| is well-formed UTF-8.
bool is_utf8(const std::string& text);

#endif  // VOK_SHOWN_TEXT_H
