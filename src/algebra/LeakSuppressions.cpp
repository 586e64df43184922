// The algebra libraries keep a few blocks of their start-up for the whole run and never free
// them; the leak checker of the sanitizer builds (GCC's and the fuzzer's clang) is told so, and
// nothing else, quietly.
#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_CHECKS_LEAKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_CHECKS_LEAKS 1
#endif
#endif
#if defined(VELMORA_CHECKS_LEAKS)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libcln.so\nleak:libginac.so\n";
}
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif
