// Where a command writes a file: standard output for "-", otherwise a new
// temporary file beside the target, renamed over it only once it is complete,
// so that a failed run never leaves a broken or half-written file in its place.
#ifndef VOK_OUTPUT_FILE_H
#define VOK_OUTPUT_FILE_H

#include <cstdio>
#include <string>

struct output_file {
  std::FILE* file = nullptr;
  std::string name;       // the target
  std::string temporary;  // empty for standard output
};

// Opens |out| for |name| ("-" for standard output). When |replace| is false
// an existing file |name| is refused. On failure returns false with the
// reason in |why|.
bool open_output(output_file* out, const std::string& name, bool replace, std::string* why,
                 bool binary = false);

// Finishes the file: flushes and closes it and renames it to its target.
// Returns false, with the reason in |why| and no target written, when any
// write failed.
bool commit_output(output_file* out, std::string* why);

// Closes the file and removes the temporary one; the target stays as it was.
void abandon_output(output_file* out);

#endif  // VOK_OUTPUT_FILE_H
