# How the program is linked. Most of a start-up is the system's work of loading it: mapping the
# shared C and maths libraries and resolving their symbols cost more than all of Velmora's own
# start-up. Where the system's archives are there and a program links with them, the program
# is linked statically; elsewhere the C++ library alone is linked in, as before. The sanitizer
# and fuzz builds stay dynamic, as their runtimes need. The static program is position
# independent, so its image is still loaded at a random address.
option(VELMORA_STATIC "Link the program statically where the system's archives allow it" ON)

set(VELMORA_STATIC_LINKED OFF)
if(VELMORA_STATIC AND NOT VELMORA_SANITIZERS AND NOT VELMORA_FUZZ)
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_FLAGS -fPIE)
    set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
    set(CMAKE_REQUIRED_LIBRARIES ${VELMORA_ALGEBRA_LIBRARIES} Threads::Threads)
    set(CMAKE_REQUIRED_INCLUDES ${GINAC_INCLUDE_DIR} ${CLN_INCLUDE_DIR})
    set(VELMORA_STATIC_PROBE_CALL "")
    if(VELMORA_HAVE_READLINE)
        list(APPEND CMAKE_REQUIRED_LIBRARIES ${READLINE_LIBRARY})
        set(VELMORA_STATIC_PROBE_CALL "if (argc > 9) { readline(\"\"); }")
    endif()
    check_cxx_source_compiles("
        #include <clocale>
        #include <cmath>
        #include <csignal>
        #include <cstdio>
        #include <ginac/ginac.h>
        extern \"C\" char* readline(const char*);
        int main(int argc, char**) {
            ${VELMORA_STATIC_PROBE_CALL}
            sigset_t none;
            sigemptyset(&none);
            pthread_sigmask(SIG_BLOCK, &none, nullptr);
            GiNaC::ex power = GiNaC::pow(GiNaC::numeric(argc), 100);
            std::printf(\"%s %f %d\", std::setlocale(LC_CTYPE, \"\"), std::sin(argc),
                        static_cast<int>(power.nops()));
        }" VELMORA_STATIC_LINK_WITH_ALGEBRA)
    unset(CMAKE_REQUIRED_FLAGS)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    unset(CMAKE_REQUIRED_INCLUDES)
    unset(CMAKE_REQUIRED_LIBRARIES)
    set(VELMORA_STATIC_LINKED ${VELMORA_STATIC_LINK_WITH_ALGEBRA})
endif()

if(VELMORA_STATIC_LINKED)
    message(STATUS "Linking: static")
    # -fPIE rather than CMake's position-independent property, which gives the library -fPIC:
    # calls and thread-local reads through tables, a tenth more instructions.
    target_compile_options(velmora_core PRIVATE -fPIE)
    target_compile_options(velmora PRIVATE -fPIE)
    target_link_options(velmora PRIVATE -static-pie)
    # The algebra libraries bring some 13,000 pointers the program relocates as it starts: packed,
    # their table is a few pages instead of eighty, and sections nothing calls are dropped. Only
    # where a program so linked runs.
    include(CheckCXXSourceRuns)
    set(CMAKE_REQUIRED_FLAGS -fPIE)
    set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie -Wl,--gc-sections -Wl,-z,pack-relative-relocs)
    check_cxx_source_runs("
        #include <cstdio>
        struct Base { virtual int f() const { return 1; } virtual ~Base() = default; };
        struct Derived : Base { int f() const override { return 0; } };
        const char* const names[] = {\"a\", \"b\"};
        int main(int argc, char**) {
            Derived d;
            const Base* b = argc > 5 ? nullptr : &d;
            std::printf(\"%s\", names[argc > 5 ? 1 : 0]);
            return b->f();
        }" VELMORA_PACKED_RELOCATIONS_RUN)
    unset(CMAKE_REQUIRED_FLAGS)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    if(VELMORA_PACKED_RELOCATIONS_RUN)
        target_link_options(velmora PRIVATE -Wl,--gc-sections -Wl,-z,pack-relative-relocs)
    endif()
    if(VELMORA_HAVE_READLINE)
        # Readline asks the user database only for a home directory when HOME is unset and for
        # a "~name" path; a static program cannot load the database's modules safely, so those
        # calls find no one (see NoUserDatabase.cpp).
        target_sources(velmora PRIVATE ${CMAKE_SOURCE_DIR}/src/shell/NoUserDatabase.cpp)
        foreach(call getpwnam getpwuid getpwent setpwent endpwent)
            target_link_options(velmora PRIVATE -Wl,--wrap=${call})
        endforeach()
    endif()
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT VELMORA_SANITIZE)
    message(STATUS "Linking: dynamic, the C++ library linked in")
    # Most of a dynamic start-up is spent resolving the C++ library's symbols.
    target_link_options(velmora PRIVATE -static-libstdc++ -static-libgcc)
else()
    message(STATUS "Linking: dynamic")
endif()
