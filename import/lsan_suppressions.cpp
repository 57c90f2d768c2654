// Gmsh keeps a few allocations of its own past finalize. Builds with the
// leak sanitizer read this list, so that those neither fail the program or
// its tests nor add a report to standard error; leaks anywhere else are
// still reported.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_options();

extern "C" const char* __lsan_default_suppressions() { return "leak:libgmsh.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
