// The algebra libraries keep a few blocks of their start-up for the whole run and never free
// them; the leak checker of the sanitizer build is told so, and nothing else, quietly.
// GCC says so with __SANITIZE_ADDRESS__; clang, which builds the fuzzer, only through
// __has_feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(VELMORA_LEAK_CHECKED)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libcln.so\nleak:libginac.so\n";
}
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif
