/*
 * Hands the arguments to ImportMain and exits with its result.
 */
#include "import/import_cli.h"

int main(int argc, char** argv) { return ImportMain(argc, argv); }
