#include "vok_compiler.h"

#include <sys/stat.h>

#include <cstring>

#include "roll_output.h"
#include "transpose.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

namespace {

const char banner[] = "vok_compiler version 1.1, Copyright (C) 2026 the vok_compiler developers\n";
const char hit_cr[] = "Hit CR to exit\n";
const char complete[] = "Complete. Hit CR to exit.\n";
constexpr int token_length = 3;
constexpr std::size_t io_buffer_size = 1 << 16;

char source_buffer[io_buffer_size];
char roll_buffer[io_buffer_size];

bool ends_line(char c) { return c == '\t' || c == '\r' || c == '\n' || c == '\0'; }

int fail_cannot_write(const char* roll_name) {
  std::fprintf(stderr, "Cannot write to %s\n", roll_name);
  return status_failure;
}

// Copies the token at |token|, at most three characters, into |copy|.
void copy_token(char copy[token_length + 1], const char* token) {
  int n = 0;
  for (; n < token_length && token[n] != '\0'; ++n) copy[n] = token[n];
  copy[n] = '\0';
}

// "%c%c%c Not known", with the |length| characters of the token as they stand
// now (any NUL that transposing put in left out), then the token's text in the
// source when that differs.
void report_unknown(const char* token, const char* source_copy) {
  const int length = static_cast<int>(std::strlen(source_copy));
  char shown[token_length + 1];
  int n = 0;
  for (int i = 0; i < length; ++i)
    if (token[i] != '\0') shown[n++] = token[i];
  shown[n] = '\0';
  std::fprintf(stderr, "%s Not known\n", shown);
  if (n != length || std::memcmp(token, source_copy, static_cast<std::size_t>(length)) != 0)
    std::fprintf(stderr, "- originally %s in source file\n", source_copy);
}

bool is_directory(std::FILE* file) {
#ifdef _WIN32
  struct _stat64 info;
  return _fstat64(_fileno(file), &info) == 0 && (info.st_mode & _S_IFDIR) != 0;
#else
  struct stat info;
  return fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode);
#endif
}

// Ends a run that failed after its message: "Hit CR to exit", then the wait.
int finish_failed(int status) {
  std::fputs(hit_cr, stderr);
  wait_for_enter();
  return status;
}

}  // namespace

int parse_parameters(int argc, char** argv, char* source_name) {
  if (argc != 2) {
    std::fputs("Error: No filename supplied.\n", stderr);
    return finish_failed(-1);
  }
  const std::size_t length = std::strlen(argv[1]);
  if (length > static_cast<std::size_t>(max_name_length)) {
    std::fprintf(stderr, "Error: Filename length cannot exceed %d characters\n", max_name_length);
    return finish_failed(-2);
  }
  std::memcpy(source_name, argv[1], length + 1);
  return 0;
}

void construct_output_filename(const char* source_name, char* roll_name) {
  const char* dot = std::strrchr(source_name, '.');
  const std::size_t keep =
      dot ? static_cast<std::size_t>(dot - source_name) : std::strlen(source_name);
  std::snprintf(roll_name, roll_name_size, "%.*s.vok", static_cast<int>(keep), source_name);
}

bool getline(std::FILE* file, char* line) {
  char chunk[chunk_length + 1];
  if (!std::fgets(chunk, sizeof chunk, file)) {
    line[0] = '\0';
    return false;
  }
  int n = 0;
  for (; n < line_size - 1 && !ends_line(chunk[n]); ++n) line[n] = chunk[n];
  line[n] = '\0';
  return true;
}

bool same_file(std::FILE* file, const char* name) {
#ifdef _WIN32
  BY_HANDLE_FILE_INFORMATION open_info;
  BY_HANDLE_FILE_INFORMATION named_info;
  const HANDLE open_handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  const HANDLE named_handle =
      CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named_handle == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(open_handle, &open_info) &&
                     GetFileInformationByHandle(named_handle, &named_info);
  CloseHandle(named_handle);
  // When the system cannot tell, refuse rather than risk emptying the source.
  return !known || (open_info.dwVolumeSerialNumber == named_info.dwVolumeSerialNumber &&
                    open_info.nFileIndexHigh == named_info.nFileIndexHigh &&
                    open_info.nFileIndexLow == named_info.nFileIndexLow);
#else
  struct stat open_info;
  struct stat named_info;
  if (stat(name, &named_info) != 0) return false;
  // When the system cannot tell, refuse rather than risk emptying the source.
  if (fstat(fileno(file), &open_info) != 0) return true;
  return open_info.st_dev == named_info.st_dev && open_info.st_ino == named_info.st_ino;
#endif
}

int convert(std::FILE* source, std::FILE* roll, const char* source_name, const char* roll_name) {
  char line[line_size];
  char row[row_length];
  int amount = 0;

  getline(source, line);
  start_row(row);
  if (!write_tag_line(roll) || !write_header_line(roll, line) || !write_row(roll, row))
    return fail_cannot_write(roll_name);

  if (std::strcmp(line, "END") != 0) {
    for (;;) {
      if (!getline(source, line)) {
        std::fprintf(stderr, "No END line in %s\n", source_name);
        return status_failure;
      }
      if (std::strcmp(line, "END") == 0) break;
      if (is_transpose_line(line)) {
        amount = read_transpose_amount(line, amount);
        if (!is_valid_transpose(amount)) {
          std::fprintf(stderr, "Invalid transpose (%d)\n", amount);
          return status_failure;
        }
        continue;
      }
      // A note line: one row, whatever its tokens.
      start_row(row);
      const std::size_t length = std::strlen(line);
      for (std::size_t position = 0; position < length; position += token_length) {
        char* token = line + position;
        char source_copy[token_length + 1];
        copy_token(source_copy, token);
        doTranspose(token, amount);
        if (!apply_token(row, token)) {
          report_unknown(token, source_copy);
          return status_failure;
        }
      }
      if (!write_row(roll, row)) return fail_cannot_write(roll_name);
    }
  }
  if (!write_end_line(roll)) return fail_cannot_write(roll_name);
  return status_success;
}

void wait_for_enter() {
  std::fflush(stdout);
  int c;
  do c = std::getchar();
  while (c != '\n' && c != EOF);
}

int run_vok_compiler(int argc, char** argv) {
  std::fputs(banner, stdout);
  char source_name[source_name_size];
  const int parameters = parse_parameters(argc, argv, source_name);
  if (parameters != 0) return parameters;
  char roll_name[roll_name_size];
  construct_output_filename(source_name, roll_name);

  std::FILE* source = std::fopen(source_name, "r");
  if (source && is_directory(source)) {
    std::fclose(source);
    source = nullptr;
  }
  if (!source) {
    std::fprintf(stderr, "File %s does not exist\n", source_name);
    return finish_failed(status_failure);
  }
  std::setvbuf(source, source_buffer, _IOFBF, sizeof source_buffer);
  if (same_file(source, roll_name)) {
    std::fprintf(stderr, "Cannot write to %s: it is the source file\n", roll_name);
    std::fclose(source);
    return finish_failed(status_failure);
  }
  std::FILE* roll = std::fopen(roll_name, "w");
  if (!roll) {
    fail_cannot_write(roll_name);
    std::fclose(source);
    return finish_failed(status_failure);
  }
  std::setvbuf(roll, roll_buffer, _IOFBF, sizeof roll_buffer);

  int status = convert(source, roll, source_name, roll_name);
  std::fclose(source);
  if (std::fclose(roll) != 0 && status == status_success) status = fail_cannot_write(roll_name);
  if (status != status_success) return finish_failed(status);

  std::fputs(complete, stdout);
  // A console that could not be written to is a failed run as well.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) status = status_failure;
  wait_for_enter();
  return status;
}

#ifndef VOK_COMPILER_NO_MAIN
int main(int argc, char** argv) { return run_vok_compiler(argc, argv); }
#endif
