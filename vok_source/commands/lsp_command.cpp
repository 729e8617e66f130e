/*
 * Makes both standard streams binary before serving, because LSP headers count bytes.
 */
#include "lsp_command.h"

#include <cstdio>

#include "language_server.h"
#include "platform_files.h"

int serve_standard_streams() {
  use_binary(stdin);
  use_binary(stdout);
  return serve_language(stdin, stdout);
}
