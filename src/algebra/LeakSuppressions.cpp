// The algebra libraries keep a few blocks of their start-up for the whole run and never free
// them; the leak checker of the sanitizer build is told so, and nothing else, quietly.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libcln.so\nleak:libginac.so\n";
}
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif
