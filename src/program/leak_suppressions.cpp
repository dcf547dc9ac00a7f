// Linked into the sanitize build only. Where there is a session bus, SDL
// keeps its D-Bus connection (for input methods) until the process ends and
// never hands it back, by D-Bus's own rules; that one allocation is not the
// program's leak. (Where there is none, the window keeps SDL off it.)
// Quietly: the program's error output stays what it says.

// The names are the sanitizer runtime's, which looks for them.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_options();

extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
// NOLINTEND(bugprone-reserved-identifier)
