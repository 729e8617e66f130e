#include "platform_files.h"

#include <sys/stat.h>

#include <cstring>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::wstring wide(const char* utf8) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring text(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, &text[0], size);
  text.resize(static_cast<std::size_t>(size - 1));
  return text;
}

std::string utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &bytes[0], size, nullptr, nullptr);
  bytes.resize(static_cast<std::size_t>(size - 1));
  return bytes;
}

UINT console_code_page = 0;

void restore_console() {
  if (console_code_page != 0) SetConsoleOutputCP(console_code_page);
}

// The final path of an open handle, empty when the system cannot give it.
std::wstring final_path(HANDLE handle) {
  wchar_t path[32768];
  const DWORD length =
      GetFinalPathNameByHandleW(handle, path, sizeof path / sizeof path[0], FILE_NAME_NORMALIZED);
  if (length == 0 || length >= sizeof path / sizeof path[0]) return std::wstring();
  return std::wstring(path, length);
}

std::wstring full_path(const char* name) {
  const std::wstring wide_name = wide(name);
  wchar_t path[32768];
  const DWORD length =
      GetFullPathNameW(wide_name.c_str(), sizeof path / sizeof path[0], path, nullptr);
  if (length == 0 || length >= sizeof path / sizeof path[0]) return wide_name;
  return std::wstring(path, length);
}

// The identity of an open file: its volume and its 128-bit file ID (as ReFS
// needs), or the older 64-bit index where the system has no such call.
// False when the file system reports none (all zero) or cannot be asked.
bool file_identity(HANDLE handle, FILE_ID_INFO* identity) {
  std::memset(identity, 0, sizeof *identity);
  if (!GetFileInformationByHandleEx(handle, FileIdInfo, identity, sizeof *identity)) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) return false;
    identity->VolumeSerialNumber = info.dwVolumeSerialNumber;
    const DWORD index[2] = {info.nFileIndexLow, info.nFileIndexHigh};
    std::memcpy(identity->FileId.Identifier, index, sizeof index);
  }
  static const FILE_ID_128 none = {};
  return std::memcmp(&identity->FileId, &none, sizeof none) != 0;
}

}  // namespace

char** utf8_arguments(int argc, wchar_t** wide_argv) {
  static std::vector<std::string> arguments;
  static std::vector<char*> pointers;
  arguments.clear();
  for (int i = 0; i < argc; ++i) arguments.push_back(utf8(wide_argv[i]));
  pointers.clear();
  for (std::string& argument : arguments) pointers.push_back(&argument[0]);
  pointers.push_back(nullptr);
  return pointers.data();
}

void use_utf8_console() {
  const UINT current = GetConsoleOutputCP();
  if (current == 0 || current == CP_UTF8) return;  // no console, or UTF-8 already
  if (!SetConsoleOutputCP(CP_UTF8)) return;
  console_code_page = current;
  std::atexit(restore_console);
}

std::FILE* open_file(const char* name, const char* mode) {
  return _wfopen(wide(name).c_str(), wide(mode).c_str());
}

std::FILE* create_new_file(const char* name, bool binary) {
  const int fd =
      _wopen(wide(name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | (binary ? _O_BINARY : _O_TEXT),
             _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* file = _fdopen(fd, binary ? "wb" : "w");
  if (!file) _close(fd);
  return file;
}

void use_binary(std::FILE* file) {
  std::fflush(file);
  _setmode(_fileno(file), _O_BINARY);
}

bool replace_file(const char* from, const char* to) {
  return MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool remove_file(const char* name) { return _wremove(wide(name).c_str()) == 0; }

bool file_exists(const char* name) {
  return GetFileAttributesW(wide(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool is_directory(std::FILE* file) {
  struct _stat64 info;
  return _fstat64(_fileno(file), &info) == 0 && (info.st_mode & _S_IFDIR) != 0;
}

bool same_file(std::FILE* file, const char* file_name, const char* name) {
  if (std::strcmp(file_name, name) == 0) return true;
  const HANDLE open_handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  const HANDLE named_handle =
      CreateFileW(wide(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named_handle == INVALID_HANDLE_VALUE) return false;
  FILE_ID_INFO open_id;
  FILE_ID_INFO named_id;
  bool same;
  if (file_identity(open_handle, &open_id) && file_identity(named_handle, &named_id)) {
    same = std::memcmp(&open_id, &named_id, sizeof open_id) == 0;
  } else {
    // No identity to compare: the paths the system resolves, else the names' full paths.
    std::wstring open_path = final_path(open_handle);
    std::wstring named_path = final_path(named_handle);
    if (open_path.empty() || named_path.empty()) {
      open_path = full_path(file_name);
      named_path = full_path(name);
    }
    same = CompareStringOrdinal(open_path.c_str(), -1, named_path.c_str(), -1, TRUE) == CSTR_EQUAL;
  }
  CloseHandle(named_handle);
  return same;
}

#else

#include <fcntl.h>
#include <unistd.h>

void use_utf8_console() {}

std::FILE* open_file(const char* name, const char* mode) { return std::fopen(name, mode); }

std::FILE* create_new_file(const char* name, bool /*binary: the same on POSIX*/) {
  const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "w");
  if (!file) close(fd);
  return file;
}

void use_binary(std::FILE* /*file: POSIX streams take bytes as they are*/) {}

bool replace_file(const char* from, const char* to) { return std::rename(from, to) == 0; }

bool remove_file(const char* name) { return std::remove(name) == 0; }

bool file_exists(const char* name) {
  struct stat info;
  return lstat(name, &info) == 0;
}

bool is_directory(std::FILE* file) {
  struct stat info;
  return fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode);
}

bool same_file(std::FILE* file, const char* file_name, const char* name) {
  if (std::strcmp(file_name, name) == 0) return true;
  struct stat open_info;
  struct stat named_info;
  if (stat(name, &named_info) != 0) return false;
  // When the open file cannot be asked, refuse rather than risk emptying the source.
  if (fstat(fileno(file), &open_info) != 0) return true;
  return open_info.st_dev == named_info.st_dev && open_info.st_ino == named_info.st_ino;
}

#endif
