// The entry point of vok_compiler; the run itself is run_vok_compiler(), which
// the tests link as well. On Windows the arguments arrive as wide characters
// and are handed on in UTF-8, so that names in every script survive.
#include "vok_compiler.h"

#ifdef _WIN32
#include "platform_files.h"

int wmain(int argc, wchar_t** argv) { return run_vok_compiler(argc, utf8_arguments(argc, argv)); }
#else
int main(int argc, char** argv) { return run_vok_compiler(argc, argv); }
#endif
