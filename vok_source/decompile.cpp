#include "decompile.h"

#include <cstdio>

#include "exit_status.h"
#include "output_file.h"
#include "roll_reader.h"

void write_score(std::FILE* file, const char* name, const roll_summary& summary, std::FILE* out) {
  std::fprintf(out, "%s\n", summary.header.c_str());
  roll_reader roll;
  start_roll(&roll, file, name, true);
  char row[row_length];
  // Three characters for each note and the newline fit with one byte spare; fwrite() takes the
  // length, so no NUL is added.
  char line[note_count * 3 + 2];
  while (next_roll_row(&roll, row)) {
    int n = 0;
    for (int k = 0; k < note_count; ++k)
      if (has_note(row, k))
        for (int i = 0; i < 3; ++i) line[n++] = note_table[k][i];
    // Ends an empty row too, keeping one line per row; two notes make 7 bytes.
    line[n++] = '\n';
    std::fwrite(line, 1, static_cast<std::size_t>(n), out);
  }
  std::fputs("END\n", out);
}

int decompile_roll(const char* name, const std::string& output, bool force) {
  std::FILE* file = open_roll_file(name);
  if (!file) return exit_usage;
  // A first pass finds any damage, so that no score is written for it.
  const roll_summary summary = summarize_roll(file, name);
  if (summary.errors > 0) {
    std::fprintf(stderr, "vok: %s: damaged, no score written\n", name);
    std::fclose(file);
    return exit_problem;
  }
  output_file out;
  std::string why;
  const std::string target = output.empty() ? "-" : output;
  if (!open_output(&out, target, force, &why)) {
    std::fprintf(stderr, "vok: %s: %s\n", target.c_str(), why.c_str());
    std::fclose(file);
    return exit_usage;
  }
  write_score(file, name, summary, out.file);
  std::fclose(file);
  // The roll is closed by now, so a failure here leaves only the message and the status.
  if (!commit_output(&out, &why)) {
    std::fprintf(stderr, "vok: %s: %s\n", target.c_str(), why.c_str());
    return exit_usage;
  }
  return exit_ok;
}
