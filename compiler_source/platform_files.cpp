/*
 * Gives the rest of the program one set of file, console and signal calls, built on the
 * wide-character Win32 and CRT calls on Windows and on POSIX calls elsewhere, with stubs under
 * WASI for what has no counterpart there. Names pass in and out as UTF-8; on Windows each is
 * widened just before the system call. Both platforms supply the same small descriptor helpers
 * (lock, read, write, seek, cut, sync, backup), and rewrite_in_place() at the end is written once
 * on top of them. State kept between calls is small: the console's former code page, the argument
 * strings, and what hold_signals() needs to undo a hold.
 */
#include "platform_files.h"

#include <sys/stat.h>

#include <cerrno>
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

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Converts in two calls, the first only measuring. The length -1 makes the system count the
// terminator too, so "abc" measures 4 and the result is resized to 3. Text that cannot be
// converted gives an empty string.
std::wstring wide(const char* utf8) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring text(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, &text[0], size);
  text.resize(static_cast<std::size_t>(size - 1));
  return text;
}

// The reverse of wide(), measured the same way: the size includes the NUL, which the last resize
// takes off again.
std::string utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &bytes[0], size, nullptr, nullptr);
  bytes.resize(static_cast<std::size_t>(size - 1));
  return bytes;
}

// The code page to go back to at exit; 0 as long as use_utf8_console() has changed nothing.
UINT console_code_page = 0;

void restore_console() {
  if (console_code_page != 0) SetConsoleOutputCP(console_code_page);
}

// The final path of an open handle, empty when the system cannot give it.
std::wstring final_path(HANDLE handle) {
  // 32768 wide characters hold the longest path Windows accepts.
  wchar_t path[32768];
  const DWORD length =
      GetFinalPathNameByHandleW(handle, path, sizeof path / sizeof path[0], FILE_NAME_NORMALIZED);
  // On success the length leaves out the terminator; when the buffer is too small it is the size
  // needed, terminator included. So a length equal to the buffer's size or above it means that
  // |path| was not filled.
  if (length == 0 || length >= sizeof path / sizeof path[0]) return std::wstring();
  return std::wstring(path, length);
}

// Makes |name| absolute by its text and the current folder alone, so it works for a file that does
// not exist. When the system refuses, the name comes back as given.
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
  // Cleared first because the older call fills only 8 of the 16 ID bytes, and callers compare the
  // whole structure byte by byte.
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

// The strings and the pointer array are static: the result stays valid until the next call, and
// the caller frees nothing.
char** utf8_arguments(int argc, wchar_t** wide_argv) {
  static std::vector<std::string> arguments;
  static std::vector<char*> pointers;
  arguments.clear();
  for (int i = 0; i < argc; ++i) arguments.push_back(utf8(wide_argv[i]));
  pointers.clear();
  // Pointers are taken only once all strings are in place. Growing the vector moves its strings,
  // and a short string may keep its characters inside itself, so an earlier pointer could be left
  // dangling.
  for (std::string& argument : arguments) pointers.push_back(&argument[0]);
  // A null closes the array, as it does in the argv of main().
  pointers.push_back(nullptr);
  return pointers.data();
}

// The code page belongs to the console and outlives the process, so the former one is remembered
// and put back at exit. The exit handler is registered only after the change has succeeded.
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

// _O_EXCL makes the test for an existing file and the creation one step, so no other program can
// slip in between. An existing file fails with EEXIST, which create_temporary_beside() relies on
// to try another name.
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
  // What is already buffered has to leave under the old mode, since line ends are translated when
  // the buffer is written out.
  std::fflush(file);
  _setmode(_fileno(file), _O_BINARY);
}

bool replace_file(const char* from, const char* to) {
  // Write-through makes the call return only when the move has reached the disk. Copying is not
  // allowed here, so a move to another volume fails.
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

// Compares by the strongest means at hand: equal names, then volume and file ID, then resolved
// paths. A |name| that cannot be opened counts as another file.
bool same_file(std::FILE* file, const char* file_name, const char* name) {
  if (std::strcmp(file_name, name) == 0) return true;
  const HANDLE open_handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  // Access 0 asks only for the file's attributes, so a file that others hold open can still be
  // looked at; backup semantics are needed to open a folder.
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
    // If either path is missing both are replaced, so that two paths of the same kind are
    // compared.
    if (open_path.empty() || named_path.empty()) {
      open_path = full_path(file_name);
      named_path = full_path(name);
    }
    same = CompareStringOrdinal(open_path.c_str(), -1, named_path.c_str(), -1, TRUE) == CSTR_EQUAL;
  }
  CloseHandle(named_handle);
  return same;
}

// Looks at what the name leads to without reading it. Whatever cannot be opened is |none|, and an
// open handle that is not on a disk, such as a pipe or a device, is |special|.
name_kind kind_of_name(const char* name, bool* other_links) {
  *other_links = false;
  const HANDLE handle =
      CreateFileW(wide(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return name_kind::none;
  name_kind kind = name_kind::special;
  if (GetFileType(handle) == FILE_TYPE_DISK) {
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(handle, &info)) {
      kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? name_kind::folder
                                                                     : name_kind::regular;
      *other_links = info.nNumberOfLinks > 1;
    } else {
      kind = name_kind::regular;
    }
  }
  CloseHandle(handle);
  return kind;
}

std::string followed_links(const char* name) { return name; }

// Two names with equal keys are taken as the same file. The first word tells how the key was made,
// so an identity never equals a path. "-" stands for standard input, whose key is empty when it
// has no handle.
std::string file_key(const char* name) {
  const bool standard_input = std::strcmp(name, "-") == 0;
  const HANDLE handle =
      standard_input ? GetStdHandle(STD_INPUT_HANDLE)
                     : CreateFileW(wide(name).c_str(), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
    if (standard_input) return std::string();
    std::wstring path = full_path(name);
    // Upper case makes names that differ only in case give one key.
    CharUpperBuffW(&path[0], static_cast<DWORD>(path.size()));
    return "name " + utf8(path.c_str());
  }
  std::string key;
  FILE_ID_INFO identity;
  if (file_identity(handle, &identity)) {
    // The raw bytes may include NULs, so the length is given, and the key must be handled as a
    // whole std::string, not as a C string.
    key = "file " + std::string(reinterpret_cast<const char*>(&identity), sizeof identity);
  } else {
    std::wstring path = final_path(handle);
    if (path.empty()) path = full_path(name);
    CharUpperBuffW(&path[0], static_cast<DWORD>(path.size()));
    key = "path " + utf8(path.c_str());
  }
  // The standard handle is only borrowed: closing it would end the program's input.
  if (!standard_input) CloseHandle(handle);
  return key;
}

// Puts the file in the target's own folder, so that a later replace_file() stays on one volume:
// "out\a.vok" gives a name such as "out\~vok3456.tmp". The name used is left in |name|.
std::FILE* create_temporary_beside(const char* target, bool binary, char* name, std::size_t size) {
  const char* base = target;
  for (const char* p = target; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  const std::size_t folder = static_cast<std::size_t>(base - target);
  // Process number and clock start the sequence, so programs running side by side seldom try the
  // same names.
  unsigned number = static_cast<unsigned>(GetCurrentProcessId()) * 2654435761u + GetTickCount();
  for (int attempt = 0; attempt < 100; ++attempt, number = number * 1103515245u + 12345u) {
    // Bits 8 to 23 are used, as the lowest bits of such a sequence repeat quickly: 0x12345678
    // gives 3456.
    if (std::snprintf(name, size, "%.*s~vok%04X.tmp", static_cast<int>(folder), target,
                      (number >> 8) & 0xFFFFu) >= static_cast<int>(size)) {
      errno = ENAMETOOLONG;
      return nullptr;
    }
    std::FILE* file = create_new_file(name, binary);
    // Only a name already taken is worth another try; any other error would come back for the next
    // name too, and goes to the caller in errno.
    if (file || errno != EEXIST) return file;
  }
  return nullptr;
}

std::FILE* open_scratch_file(bool binary) {
  wchar_t folder[MAX_PATH + 1];
  wchar_t path[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  // With 0 as its number GetTempFileNameW() creates the file as well as naming it, which is why
  // the open below has no _O_CREAT.
  if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"vok", 0, path) == 0)
    return nullptr;
  // _O_TEMPORARY deletes the file when its last descriptor closes, so closing the stream is all
  // the cleaning up needed.
  const int fd =
      _wopen(path, _O_RDWR | (binary ? _O_BINARY : _O_TEXT) | _O_TEMPORARY | _O_SHORT_LIVED);
  if (fd < 0) {
    // The file exists already but was never opened as temporary, so it has to be removed by hand.
    _wremove(path);
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, binary ? "w+b" : "w+t");
  if (!file) _close(fd);
  return file;
}

namespace {

// Whether the signals are held, and the Ctrl-C or Ctrl-Break that came meanwhile.
volatile LONG holding = 0;
// -1 means no event, since CTRL_C_EVENT is itself 0. Only the latest event is kept.
volatile LONG held_event = -1;

// Windows runs this on a thread of its own, hence the interlocked access. FALSE passes the event
// on to the next handler, TRUE ends it here for hold_signals() to raise later.
BOOL WINAPI hold_console_events(DWORD event) {
  // Exchanging 0 for 0 changes nothing: it is an atomic read.
  if (InterlockedCompareExchange(&holding, 0, 0) == 0) return FALSE;
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    InterlockedExchange(&held_event, static_cast<LONG>(event));
    return TRUE;
  }
  // The console closes, or the user logs off: the system waits a few seconds for this.
  while (InterlockedCompareExchange(&holding, 0, 0) != 0) Sleep(10);
  return FALSE;
}

// The descriptors of a rewrite in place.
int open_for_rewrite(const char* name) { return _wopen(wide(name).c_str(), _O_RDWR | _O_BINARY); }

// Waits until the lock is granted, as no immediate failure is asked for. The result is not looked
// at, so a file system without locks does not stop the rewrite.
void lock_whole(int fd) {
  OVERLAPPED from_start = {};
  LockFileEx(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD,
             MAXDWORD, &from_start);
}

// Returns the bytes read, 0 at the end of the file, or a negative number on an error.
long long read_some(int fd, char* to, std::size_t size) {
  return _read(fd, to, static_cast<unsigned>(size));
}

// One write may take only part: of 65536 bytes it may accept 40000, and the loop then offers the
// other 25536.
bool write_all(int fd, const char* from, std::size_t size) {
  while (size > 0) {
    const int n = _write(fd, from, static_cast<unsigned>(size));
    if (n <= 0) return false;
    from += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool seek_start(int fd) { return _lseeki64(fd, 0, SEEK_SET) == 0; }
bool cut_at(int fd, long long size) { return _chsize_s(fd, size) == 0; }
bool sync_descriptor(int fd) { return _commit(fd) == 0; }
void close_descriptor(int fd) { _close(fd); }

// Unlike a scratch file this one outlives its descriptor, because rewrite_in_place() may have to
// leave it to the user. |name| is set only on success.
int create_backup(std::string* name) {
  wchar_t folder[MAX_PATH + 1];
  wchar_t path[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"vok", 0, path) == 0) return -1;
  const int fd = _wopen(path, _O_RDWR | _O_BINARY);
  if (fd < 0) {
    _wremove(path);
    return -1;
  }
  *name = utf8(path);
  return fd;
}

}  // namespace

// The handler is installed at the first call and stays; while nothing is held it passes every
// event on.
void hold_signals(bool hold) {
  static bool installed = false;
  if (!installed) {
    installed = true;
    SetConsoleCtrlHandler(hold_console_events, TRUE);
  }
  // The hold ends before the held event is fetched, so an event arriving from here on takes its
  // normal course.
  InterlockedExchange(&holding, hold ? 1 : 0);
  if (hold) return;
  const LONG event = InterlockedExchange(&held_event, -1);
  if (event == CTRL_C_EVENT) std::raise(SIGINT);
  if (event == CTRL_BREAK_EVENT) std::raise(SIGBREAK);
}

bool flush_to_disk(std::FILE* file) {
  // The flush hands the buffer to the system, ferror() catches a write that failed earlier, and
  // only the commit asks for the bytes to be on the disk.
  return std::fflush(file) == 0 && !std::ferror(file) && _commit(_fileno(file)) == 0;
}

bool is_terminal(std::FILE* file) { return _isatty(_fileno(file)) != 0; }

bool is_regular(std::FILE* file) {
  struct _stat64 info;
  return _fstat64(_fileno(file), &info) == 0 && (info.st_mode & _S_IFREG) != 0;
}

#else

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#ifndef __wasi__
#include <csignal>
#endif

void use_utf8_console() {}

std::FILE* open_file(const char* name, const char* mode) { return std::fopen(name, mode); }

std::FILE* create_new_file(const char* name, bool /*binary: the same on POSIX*/) {
  // 0666 is narrowed by the process's umask. O_CLOEXEC keeps the descriptor out of programs
  // started later.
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
  // lstat() does not follow links, so a link whose target is missing still counts as existing.
  return lstat(name, &info) == 0;
}

bool is_directory(std::FILE* file) {
  struct stat info;
  return fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode);
}

// Device and inode together identify a file, and stat() follows links, so a symbolic or hard link
// to the open file is recognised too.
bool same_file(std::FILE* file, const char* file_name, const char* name) {
  if (std::strcmp(file_name, name) == 0) return true;
  struct stat open_info;
  struct stat named_info;
  if (stat(name, &named_info) != 0) return false;
  // When the open file cannot be asked, refuse rather than risk emptying the source.
  if (fstat(fileno(file), &open_info) != 0) return true;
  return open_info.st_dev == named_info.st_dev && open_info.st_ino == named_info.st_ino;
}

name_kind kind_of_name(const char* name, bool* other_links) {
  *other_links = false;
  struct stat info;
  // Links are followed here: a link to a folder is a folder, and one that leads nowhere is |none|,
  // though file_exists() is true for it.
  if (stat(name, &info) != 0) return name_kind::none;
  if (S_ISDIR(info.st_mode)) return name_kind::folder;
  if (!S_ISREG(info.st_mode)) return name_kind::special;
  *other_links = info.st_nlink > 1;
  return name_kind::regular;
}

// Follows links in the last part of the path one by one, even to a target that does not exist yet.
// With "a/b" pointing at "c" the result is "a/c"; pointing at "/x" it is "/x".
std::string followed_links(const char* name) {
  std::string path = name;
  // The limit ends a circle of links.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    char points_at[4096];
    const ssize_t length = readlink(path.c_str(), points_at, sizeof points_at);
    // readlink() cuts a long target without saying so, so a full buffer is treated as unreadable.
    // It adds no NUL either, hence the explicit length below.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof points_at) break;
    const std::string next(points_at, static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    if (next[0] == '/' || slash == std::string::npos)
      path = next;
    else
      path.replace(slash + 1, std::string::npos, next);
  }
  // A link that the system resolves itself, such as /dev/stdout to a pipe,
  // names no path: the name stands.
  struct stat info;
  if (path != name && lstat(path.c_str(), &info) != 0 && stat(name, &info) == 0) return name;
  return path;
}

std::string file_key(const char* name) {
  const bool standard_input = std::strcmp(name, "-") == 0;
  struct stat info;
  // A missing file is keyed by the name its links lead to, so two links to the same file yet to be
  // created share a key.
  if (standard_input ? fstat(0, &info) != 0 : stat(name, &info) != 0)
    return standard_input ? std::string() : "name " + followed_links(name);
  return "file " + std::to_string(info.st_dev) + " " + std::to_string(info.st_ino);
}

#ifdef __wasi__
// The page's module writes no named files and keeps no scratch files.
std::FILE* create_temporary_beside(const char* /*target*/, bool /*binary*/, char* /*name*/,
                                   std::size_t /*size*/) {
  errno = ENOTSUP;
  return nullptr;
}

std::FILE* open_scratch_file(bool /*binary*/) { return nullptr; }

void hold_signals(bool /*hold: the module has no signals*/) {}

bool flush_to_disk(std::FILE* file) { return std::fflush(file) == 0 && !std::ferror(file); }

rewrite_outcome rewrite_in_place(const char* /*name*/, std::FILE* /*content*/,
                                 std::string* backup) {
  // Emptied even here, so the caller finds no name left from an earlier call.
  backup->clear();
  errno = ENOTSUP;
  return rewrite_outcome::unchanged;
}
#else
std::FILE* create_temporary_beside(const char* target, bool /*binary: the same on POSIX*/,
                                   char* name, std::size_t size) {
  const char* slash = std::strrchr(target, '/');
  // The folder part includes its slash: for "out/a.vok" it is 4 characters, giving
  // "out/.vok-XXXXXX". Without a slash the file goes in the current folder.
  const int folder = slash ? static_cast<int>(slash - target + 1) : 0;
  if (std::snprintf(name, size, "%.*s.vok-XXXXXX", folder, target) >= static_cast<int>(size)) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  // Creates the file, open to its owner only, and writes the characters it chose over the X's in
  // |name|.
  const int fd = mkstemp(name);
  if (fd < 0) return nullptr;
  struct stat info;
  if (stat(target, &info) == 0) {
    // The owner comes before the permissions, because a change of owner may clear the set-user and
    // set-group bits.
    if (fchown(fd, info.st_uid, info.st_gid) != 0) {
      // Only the owner of the file or root can give it away: the permissions still follow.
    }
    if (fchmod(fd, info.st_mode & 07777) != 0) {
      // The temporary file's own permissions stay, which are narrower.
    }
  } else {
    // The mask can be read only by setting it, so it is put back at once. With a mask of 022 the
    // new file gets 0644, as an ordinary creation would give.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, 0666 & ~mask) != 0) {
      // As above.
    }
  }
  std::FILE* file = fdopen(fd, "w");
  if (!file) {
    close(fd);
    unlink(name);
  }
  return file;
}

std::FILE* open_scratch_file(bool /*binary: the same on POSIX*/) { return std::tmpfile(); }

namespace {

// Written when a hold begins and read when it ends, so the calls must come in pairs: a second hold
// before the release would save the mask that already blocks.
sigset_t mask_before;

// The descriptors of a rewrite in place.
int open_for_rewrite(const char* name) { return open(name, O_RDWR | O_CLOEXEC); }

// Start and length stay 0, which means the whole file however far it grows. Such a lock belongs to
// the process and is lost when the process closes any descriptor of that file.
void lock_whole(int fd) {
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  while (fcntl(fd, F_SETLKW, &whole) != 0 && errno == EINTR) {
    // A signal that is not held: wait again. Where the system locks nothing, go on unlocked.
  }
}

long long read_some(int fd, char* to, std::size_t size) {
  for (;;) {
    const ssize_t n = read(fd, to, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

bool write_all(int fd, const char* from, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, from, size);
    // Interrupted before anything was written: the same bytes are offered again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    from += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool seek_start(int fd) { return lseek(fd, 0, SEEK_SET) == 0; }
bool cut_at(int fd, long long size) { return ftruncate(fd, static_cast<off_t>(size)) == 0; }
// A file system that cannot put a file on the disk on demand says so: it is
// done as far as it can be.
bool synced(int fd) { return fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP; }

bool sync_descriptor(int fd) { return synced(fd); }
void close_descriptor(int fd) { close(fd); }

int create_backup(std::string* name) {
  const char* folder = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::string pattern = folder && *folder ? folder : "/tmp";
  pattern += "/vok-XXXXXX";
  const int fd = mkstemp(&pattern[0]);
  if (fd >= 0) *name = pattern;
  return fd;
}

}  // namespace

void hold_signals(bool hold) {
  if (hold) {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGHUP);
    // Blocked signals stay pending rather than being lost; they are delivered when the former mask
    // returns.
    sigprocmask(SIG_BLOCK, &held, &mask_before);
  } else {
    sigprocmask(SIG_SETMASK, &mask_before, nullptr);
  }
}

bool flush_to_disk(std::FILE* file) {
  return std::fflush(file) == 0 && !std::ferror(file) && synced(fileno(file));
}
#endif

bool is_terminal(std::FILE* file) { return isatty(fileno(file)) != 0; }

bool is_regular(std::FILE* file) {
  struct stat info;
  return fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
}

#endif

#ifndef __wasi__
// Overwrites the file itself instead of replacing it, so its links, owner and permissions stay.
// |content| is read from where it stands. On return the file is |written|, |unchanged| or
// |damaged|; only when damaged does |backup| name the copy of the old bytes. Signals are not held
// here: hold_signals() is a separate call.
rewrite_outcome rewrite_in_place(const char* name, std::FILE* content, std::string* backup) {
  backup->clear();
  const int fd = open_for_rewrite(name);
  if (fd < 0) return rewrite_outcome::unchanged;
  lock_whole(fd);
  std::string saved_name;
  const int saved = create_backup(&saved_name);
  if (saved < 0) {
    // Closing may change errno, and the caller needs the reason the backup failed.
    const int why = errno;
    close_descriptor(fd);
    errno = why;
    return rewrite_outcome::unchanged;
  }
  char block[65536];
  // The old bytes, on the disk before the first of them changes.
  long long old_size = 0;
  bool good = true;
  for (;;) {
    const long long n = read_some(fd, block, sizeof block);
    if (n <= 0) {
      good = n == 0;
      break;
    }
    if (!write_all(saved, block, static_cast<std::size_t>(n))) {
      good = false;
      break;
    }
    old_size += n;
  }
  // Nothing in the file is touched unless the whole copy is known to be on the disk.
  good = good && sync_descriptor(saved);
  rewrite_outcome outcome = rewrite_outcome::unchanged;
  int why = errno;
  if (good) {
    // The new bytes over the old, the file cut to their length.
    long long new_size = 0;
    bool written = seek_start(fd);
    while (written) {
      const std::size_t n = std::fread(block, 1, sizeof block, content);
      if (n == 0) {
        // fread() gives 0 both at the end and on an error; only the end counts as success.
        written = !std::ferror(content);
        break;
      }
      written = write_all(fd, block, n);
      new_size += static_cast<long long>(n);
    }
    // Without the cut a shorter text keeps the old tail: 5 new bytes over 9 would leave the last
    // 4.
    written = written && cut_at(fd, new_size) && sync_descriptor(fd);
    outcome = rewrite_outcome::written;
    if (!written) {
      // Taken before the old bytes go back, so that errno tells why the writing failed, not how
      // the repair went.
      why = errno;
      // The old bytes put back: over the space they had, so a full disk takes them.
      bool back = seek_start(fd) && seek_start(saved);
      while (back) {
        const long long n = read_some(saved, block, sizeof block);
        if (n <= 0) {
          back = n == 0;
          break;
        }
        back = write_all(fd, block, static_cast<std::size_t>(n));
      }
      // The new bytes may have run past the old length, so the file is cut back to it.
      back = back && cut_at(fd, old_size) && sync_descriptor(fd);
      outcome = back ? rewrite_outcome::unchanged : rewrite_outcome::damaged;
    }
  }
  // Closed before the backup is removed, since Windows does not delete a file that is open this
  // way. Closing |fd| also gives up the lock.
  close_descriptor(saved);
  close_descriptor(fd);
  if (outcome == rewrite_outcome::damaged)
    *backup = saved_name;
  else
    remove_file(saved_name.c_str());
  // The closing and removing above may have changed errno.
  errno = why;
  return outcome;
}
#endif
