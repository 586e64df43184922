// Linked into the static program only, in place of the C library's user database calls (the
// link wraps them): a static program would have to load the database's modules of the very C
// library version it was built with. Readline alone calls these, for a home directory when
// HOME is unset and for "~name" paths; finding no one, it leaves such a path as it is.
#include <pwd.h>

extern "C" {

passwd* __wrap_getpwnam(const char* /*name*/) {
    return nullptr;
}

passwd* __wrap_getpwuid(uid_t /*uid*/) {
    return nullptr;
}

passwd* __wrap_getpwent() {
    return nullptr;
}

void __wrap_setpwent() {}

void __wrap_endpwent() {}

} // extern "C"
