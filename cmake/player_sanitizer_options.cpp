// Sanitizer build of the players only: no leak report at exit, since the display libraries the
// players load (SDL, X11, D-Bus) keep allocations of their own for the process's life. Memory
// errors are still reported; the unit tests keep leak checking.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
