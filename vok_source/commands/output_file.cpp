/*
 * Writes a command's output so that a failure before the end leaves an existing file alone.
 * open_output() chooses one of four ways: standard output directly, a temporary file renamed over
 * the target, or a scratch file copied into a device or into an existing file. The caller writes
 * to out->file and then ends with commit_output(), often through finish_output(), or with
 * abandon_output(). The renamed way shares the one name in |pending| with the signal handler, so
 * two such outputs must not be open at once.
 */
#include "output_file.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include "exit_status.h"
#include "input_file.h"
#include "platform_files.h"
#include "shown_text.h"

namespace {

// The temporary file being written, if any: one at a time, removed by the
// signal handler.
char pending[4096];

// After removing the temporary file, the default action is restored and the signal raised again,
// so the process still ends by that signal as its parent expects.
extern "C" void remove_pending(int signal_number) {
  if (pending[0] != '\0') std::remove(pending);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void remove_pending_on_signals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::signal(SIGINT, remove_pending);
  std::signal(SIGTERM, remove_pending);
#ifdef SIGHUP
  std::signal(SIGHUP, remove_pending);
#endif
}

void forget_pending() {
  if (pending[0] != '\0') remove_file(pending);
  // Cleared so that a later signal does not remove another file that has since taken the name.
  pending[0] = '\0';
}

// True when the file |name| is empty, with nothing to lose, or begins as
// the kind |own| does.
bool holds_own_kind(const std::string& name, const own_kind& own) {
  std::FILE* file = open_file(name.c_str(), "rb");
  if (!file) return false;
  char head[4096];
  const std::size_t size = std::fread(head, 1, sizeof head, file);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  // A file that cannot be opened or read does not count as its own kind, so it is kept unless
  // replacing is forced.
  return !failed && (size == 0 || own.holds(head, size));
}

// Copies the finished scratch file |content| into the file itself, in place,
// with the signals held: the file is left old or new, never a part.
bool rewrite(std::FILE* content, const output_file& out, bool complete, std::string* why) {
  rewrite_outcome outcome = rewrite_outcome::unchanged;
  std::string backup;
  int error = errno;
  if (complete) {
    hold_signals(true);
    use_binary(content);
    std::rewind(content);
    outcome = rewrite_in_place(out.target.c_str(), content, &backup);
    // Kept before fclose() and the release of the signals, either of which may change errno.
    error = errno;
    std::fclose(content);
    hold_signals(false);
  } else {
    std::fclose(content);
  }
  // Without complete content the rewrite was not tried, and |outcome| is still unchanged: the
  // message then blames the scratch file instead of errno.
  if (outcome == rewrite_outcome::written) return true;
  const std::string reason = complete ? std::strerror(error) : "no room for it in the scratch file";
  if (outcome == rewrite_outcome::damaged)
    *why = "the file cannot be written (" + reason +
           "), nor put back as it was: its old content is in " + shown(backup);
  else
    *why = "the file cannot be written (" + reason + "), and is left as it was";
  return false;
}

}  // namespace

bool open_output(output_file* out, const std::string& name, bool replace, const input_file* from,
                 std::string* why, bool binary, const own_kind* own) {
  out->name = name;
  out->binary = binary;
  if (name == "-") {
    out->file = stdout;
    out->way = output_way::standard_output;
    if (binary) use_binary(stdout);
    return true;
  }
  // This comes before the target is opened in any way, and holds even with --force.
  if (from && is_input(*from, name)) {
    *why = "it is the file being read, and is never written onto";
    return false;
  }
  // Links are followed first, so that a rename replaces the file a link leads to and not the link
  // itself.
  out->target = followed_links(name.c_str());
  bool other_links = false;
  const name_kind kind = kind_of_name(out->target.c_str(), &other_links);
  if (kind == name_kind::folder) {
    *why = "it is a folder";
    return false;
  }
  if (kind == name_kind::special) {
    // Opened now, written once the content is complete: a failing command writes nothing.
    out->device = open_file(out->target.c_str(), "wb");
    if (!out->device) {
      *why = std::strerror(errno);
      return false;
    }
    out->file = open_scratch_file(binary);
    out->way = output_way::in_place;
    if (!out->file) {
      std::fclose(out->device);
      out->device = nullptr;
      *why = "no scratch file can be made for it";
    }
    return out->file != nullptr;
  }
  // An existing file needs |replace|, or an |own| kind that it matches or an empty file; with
  // |own| null, even an empty file is refused. A name not yet in use passes.
  if (kind == name_kind::regular && !replace && !(own && holds_own_kind(out->target, *own))) {
    *why = own ? std::string("it exists already and is not ") + own->name + " (--force replaces it)"
               : "it exists already (--force replaces it)";
    return false;
  }
  // Renaming would leave the file's other links with the old content, so such a file is written in
  // place instead.
  if (!other_links) {
    remove_pending_on_signals();
    out->file = create_temporary_beside(out->target.c_str(), binary, pending, sizeof pending);
    if (out->file) {
      out->way = output_way::renamed;
      return true;
    }
    // When no temporary file can be made beside an existing file, the copying below may still
    // work. A new name has no file to copy into, so it fails here.
    pending[0] = '\0';
    if (kind == name_kind::none) {
      *why = std::strerror(errno);
      return false;
    }
  }
  // Written whole into a scratch file first, then copied into the file itself.
  out->file = open_scratch_file(binary);
  out->way = output_way::copied;
  if (!out->file) *why = "no scratch file can be made for it";
  return out->file != nullptr;
}

bool commit_output(output_file* out, std::string* why) {
  std::FILE* const file = out->file;
  // Cleared at once, so an abandon_output() after this cannot close the file a second time.
  out->file = nullptr;
  if (out->way == output_way::standard_output) {
    const bool written = std::fflush(file) == 0 && !std::ferror(file);
    if (!written) *why = "standard output cannot be written";
    return written;
  }
  bool written = flush_to_disk(file);
  if (out->way == output_way::in_place) {
    std::FILE* const device = out->device;
    out->device = nullptr;
    use_binary(file);
    std::rewind(file);
    // If the scratch file could not be flushed, nothing is sent to the device.
    written = written && copy_stream(file, device);
    // fclose() stands first so that the device is closed even after a failure; its result counts
    // because buffered bytes may fail only then. The close further down is written the same way.
    written = std::fclose(device) == 0 && written;
    const int error = errno;
    std::fclose(file);
    if (!written) *why = std::string("it cannot be written (") + std::strerror(error) + ")";
    return written;
  }
  if (out->way == output_way::copied) return rewrite(file, *out, written, why);
  written = std::fclose(file) == 0 && written;
  if (!written) {
    *why = "the file cannot be written (is the disk full?)";
    forget_pending();
    return false;
  }
  if (out->way == output_way::renamed) {
    if (!replace_file(pending, out->target.c_str())) {
      *why = "the finished file cannot be put in its place";
      forget_pending();
      return false;
    }
    // The temporary name no longer exists after the rename, so the handler must not act on it.
    pending[0] = '\0';
  }
  return true;
}

void abandon_output(output_file* out) {
  // Standard output is not closed, and what was already written to it cannot be taken back.
  if (out->file && out->way != output_way::standard_output) std::fclose(out->file);
  if (out->device) std::fclose(out->device);
  out->device = nullptr;
  if (out->way == output_way::renamed) forget_pending();
  out->file = nullptr;
}

std::string name_beside(const std::string& input, const char* extension) {
  if (input == "-") return input;
#ifdef _WIN32
  const std::size_t slash = input.find_last_of("/\\");
#else
  const std::size_t slash = input.rfind('/');
#endif
  const std::size_t dot = input.rfind('.');
  // A dot counts as the start of an extension only inside the last part of the path and not as its
  // first character. With ".mid", "tune.txt" gives "tune.mid", but "a.b/tune" gives "a.b/tune.mid"
  // and "a/.tune" gives "a/.tune.mid".
  const bool has_extension =
      dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
  return (has_extension ? input.substr(0, dot) : input) + extension;
}

int refuse_output(const std::string& name, const std::string& why) {
  std::fprintf(stderr, "vok: %s: %s\n", shown(name).c_str(), why.c_str());
  return exit_problem;
}

int finish_output(output_file* out, bool quiet) {
  std::string why;
  if (!commit_output(out, &why)) return refuse_output(out->name, why);
  // Nothing is said for standard output, where there is no file to name.
  if (!quiet && out->way != output_way::standard_output)
    std::fprintf(stderr, "vok: wrote %s\n", shown(out->name).c_str());
  return exit_ok;
}
