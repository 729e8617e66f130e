// Where a command writes a file, by one rule for every command:
// - "-" is standard output;
// - no file the command reads is ever written onto;
// - an existing regular file is replaced only where the command may replace
//   it (|replace|, given by --force), or where it is empty or already holds
//   the command's own kind of output (|own|), and then atomically: the new file is written beside
//   it under a short name of its own, with its permissions, and renamed into place once complete; a
//   symbolic link is followed and the file it points at replaced; a file with other hard links, or
//   in a folder that takes no new file, is rewritten in place once the new content is complete in a
//   scratch file, its old content kept in a backup until the new is all on
//   the disk and put back should a write fail (a full disk), with SIGINT,
//   SIGTERM and SIGHUP held meanwhile: it is always the old file or the new,
//   never a part;
// - a device, a FIFO or a terminal is written into, never replaced, and only
//   once the content is complete;
// - the temporary file goes when the run fails or is ended by SIGINT,
//   SIGTERM or SIGHUP.
#ifndef VOK_OUTPUT_FILE_H
#define VOK_OUTPUT_FILE_H

#include <cstddef>
#include <cstdio>
#include <string>

struct input_file;

// A kind of file that a command writes, and replaces without --force: "a roll
// file", told from other files by its first bytes, up to 4096 of them.
struct own_kind {
  const char* name;  // for messages
  bool (*holds)(const char* head, std::size_t size);
};

enum class output_way { standard_output, renamed, copied, in_place };

struct output_file {
  std::FILE* file = nullptr;    // where the command writes
  std::FILE* device = nullptr;  // in_place: the device, FIFO or terminal, written at the end
  std::string name;             // as given, for messages
  std::string target;           // the file written: |name| with its links followed
  output_way way = output_way::standard_output;
  bool binary = false;
};

// Opens |out| for |name|, which must not be the file |from| (null: no input
// to compare with). On failure returns false with the reason in |why|.
bool open_output(output_file* out, const std::string& name, bool replace, const input_file* from,
                 std::string* why, bool binary = false, const own_kind* own = nullptr);

// Finishes the file and puts it in its place. Returns false, with the reason
// in |why|, when any write failed; the file that was there stays as it was
// (a device: as far as the write went).
bool commit_output(output_file* out, std::string* why);

// Closes the file and removes the temporary one; the target stays as it was.
void abandon_output(output_file* out);

// The name of the file beside |input| that a command writes by default: its
// name with |extension| (".svg") in place of the last one; "-" (standard
// output) for the input "-".
std::string name_beside(const std::string& input, const char* extension);

// Says what went wrong in opening |out| ("vok: NAME: WHY") and returns the
// exit status for it.
int refuse_output(const std::string& name, const std::string& why);

// Commits |out| and says "vok: wrote NAME" unless |quiet| or it is standard
// output; on failure says why. Returns the exit status.
int finish_output(output_file* out, bool quiet);

#endif  // VOK_OUTPUT_FILE_H
