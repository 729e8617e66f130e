// The entry point of vok_compiler; the run itself is run_vok_compiler(), which
// the tests link as well.
#include "vok_compiler.h"

int main(int argc, char** argv) { return run_vok_compiler(argc, argv); }
