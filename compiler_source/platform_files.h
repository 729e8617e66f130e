// The system's side of names and files: the command line as UTF-8, files
// opened by UTF-8 names, and the questions a program asks of an open file.
// One body for POSIX systems and one for Windows, where names are wide
// characters; everything else works on UTF-8 strings.
#ifndef VOK_PLATFORM_FILES_H
#define VOK_PLATFORM_FILES_H

#include <cstddef>
#include <cstdio>
#include <string>

#ifdef _WIN32
// The arguments of wmain() as UTF-8 strings, valid for the whole run, with a
// null pointer after the last as in argv.
char** utf8_arguments(int argc, wchar_t** wide_argv);
#endif

// Makes the console show UTF-8 text as it is, until the program exits (on
// Windows: the console's output code page, put back at exit). Text written
// to a file or a pipe is UTF-8 bytes in any case.
void use_utf8_console();

// std::fopen() of the file named |name| in UTF-8.
std::FILE* open_file(const char* name, const char* mode);

// Creates the file |name| (UTF-8) for writing, in text mode or |binary|, only
// when no file of that name exists; null otherwise.
std::FILE* create_new_file(const char* name, bool binary = false);

// Makes the open |file| (standard output, say) take bytes as they are: on
// Windows its line feeds are no longer written as CR LF.
void use_binary(std::FILE* file);

// Renames the file |from| to |to|, replacing a file |to| that exists, in one
// step where the system allows it. Returns false when it could not.
bool replace_file(const char* from, const char* to);

// Removes the file |name|; returns false when it could not.
bool remove_file(const char* name);

// True when a file or folder |name| exists.
bool file_exists(const char* name);

// True when the open |file| is a folder.
bool is_directory(std::FILE* file);

// True when |name| names the very file open as |file|, which was opened as
// |file_name|: the same name, or the same file reached by another name or a
// link. False when |name| names another file or none. When the system cannot
// tell by the files' identity: on Windows (a file system with no file IDs)
// the paths of the two are compared; on POSIX (the open file cannot be
// asked) true, so that a source is never emptied.
bool same_file(std::FILE* file, const char* file_name, const char* name);

// What a name is, for a program that writes a file of that name: nothing
// yet, a regular file (|other_links| tells whether it has other hard links),
// something else a program writes into in place (a device, a FIFO, a
// terminal), or a folder.
enum class name_kind { none, regular, special, folder };
name_kind kind_of_name(const char* name, bool* other_links);

// The name that |name| stands for once every symbolic link on the way is
// followed (|name| itself where there is none, or on Windows); a link that
// points nowhere gives the name it points at, one that the system resolves
// itself (/dev/stdout to a pipe) |name|.
std::string followed_links(const char* name);

// What tells files apart: the same text for every name of one file, links
// followed, and for "-" the file standard input is; a name that names no
// file yet gives its path, links followed. Empty when the system cannot tell.
std::string file_key(const char* name);

// Creates a new file with a short name of its own in the folder of |target|,
// for writing (|binary| on Windows), with the permissions that |target| has,
// or that a new file gets where there is none; its name is kept in |name|,
// a buffer of |size| bytes that stays valid until the file is removed.
// Null with errno set when the folder takes no new file.
std::FILE* create_temporary_beside(const char* target, bool binary, char* name, std::size_t size);

// A file for the program's own use, for reading and writing in binary (or,
// not |binary|, writing text as a text file holds it: on Windows with CR LF),
// which goes when it is closed or the program ends. Null when none can be
// made.
std::FILE* open_scratch_file(bool binary = true);

// Holds SIGINT, SIGTERM and SIGHUP (on Windows Ctrl-C, Ctrl-Break and the
// closing of the console) while |hold|, so that a step once begun runs to its
// end; one that came meanwhile takes effect when they are let go.
void hold_signals(bool hold);

// Flushes |file| and has the system put its bytes on the disk; false when
// either fails.
bool flush_to_disk(std::FILE* file);

// How a rewrite in place ended: the file holds the new bytes, or is as it
// was, or neither (its old bytes are then in the backup file named).
enum class rewrite_outcome { written, unchanged, damaged };

// Rewrites the regular file |name| in place, so that every name of it keeps
// it, with the bytes of |content| from where it stands to its end. The old
// bytes are copied first into a backup file of the temporary folder ($TMPDIR,
// else /tmp; on Windows the user's), put on the disk, and put back should any
// write fail, a full disk say; the file is locked meanwhile against another
// program that rewrites it so. The backup goes once the file is whole, old or
// new, and its name is kept in |backup| when it is all that is left of the
// old bytes. On failure errno tells why.
rewrite_outcome rewrite_in_place(const char* name, std::FILE* content, std::string* backup);

// True when the open |file| is a regular file, so that it can be read again
// from its start.
bool is_regular(std::FILE* file);

// True when |file| is a terminal (on Windows, a console).
bool is_terminal(std::FILE* file);

#endif  // VOK_PLATFORM_FILES_H
