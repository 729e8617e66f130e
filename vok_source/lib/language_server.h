// vok lsp: a language server for scores, on two streams, as the Language
// Server Protocol's base has it (Content-Length headers, JSON-RPC 2.0): the
// problems of vok check published as diagnostics as the user types (full or
// incremental sync), their fixes as code actions, a hover that names a note,
// the note it sounds at and its row, and the bar remarks as symbols.
// Positions count UTF-16 code units unless the client offers UTF-8.
#ifndef VOK_LANGUAGE_SERVER_H
#define VOK_LANGUAGE_SERVER_H

#include <cstdio>

// Serves the client on |in| and |out| until it sends exit or closes |in|.
// Returns 0 after shutdown then exit, 1 otherwise, as the protocol says.
int serve_language(std::FILE* in, std::FILE* out);

#endif  // VOK_LANGUAGE_SERVER_H
