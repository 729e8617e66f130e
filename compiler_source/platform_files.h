// The system's side of names and files: the command line as UTF-8, files
// opened by UTF-8 names, and the questions a program asks of an open file.
// One body for POSIX systems and one for Windows, where names are wide
// characters; everything else works on UTF-8 strings.
#ifndef VOK_PLATFORM_FILES_H
#define VOK_PLATFORM_FILES_H

#include <cstdio>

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

#endif  // VOK_PLATFORM_FILES_H
