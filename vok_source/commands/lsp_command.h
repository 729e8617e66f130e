// vok lsp: the command, which serves an editor as a language server on
// standard input and output.
#ifndef VOK_LSP_COMMAND_H
#define VOK_LSP_COMMAND_H

// Serves the client on standard input and output, both made binary, until
// it sends exit or closes its end. Returns the exit status.
int serve_standard_streams();

#endif  // VOK_LSP_COMMAND_H
