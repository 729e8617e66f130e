// Opening the file a command reads.
#ifndef VOK_INPUT_FILE_H
#define VOK_INPUT_FILE_H

#include <cstdio>

// Opens the file |name| (UTF-8) with |mode|; null after printing
// "vok: NAME: is a folder, not a |kind|" or "vok: NAME: cannot be opened: WHY"
// when it cannot be read.
std::FILE* open_input(const char* name, const char* mode, const char* kind);

#endif  // VOK_INPUT_FILE_H
