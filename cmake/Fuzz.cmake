# The line fuzzer (clang, libFuzzer) and the replay of inputs that once crashed it.

add_executable(velmora_replay ${CMAKE_SOURCE_DIR}/fuzz/ReplayMain.cpp
                              ${CMAKE_SOURCE_DIR}/fuzz/FuzzHarness.cpp)
target_link_libraries(velmora_replay PRIVATE velmora_core)

if(VELMORA_TESTS)
    add_test(NAME fuzz/regressions
             COMMAND velmora_replay ${CMAKE_SOURCE_DIR}/tests/fuzz-regressions)
endif()

if(VELMORA_FUZZ)
    add_executable(velmora_fuzz ${CMAKE_SOURCE_DIR}/fuzz/LineFuzzer.cpp
                                ${CMAKE_SOURCE_DIR}/fuzz/LineMutator.cpp
                                ${CMAKE_SOURCE_DIR}/fuzz/FuzzHarness.cpp)
    target_link_libraries(velmora_fuzz PRIVATE velmora_core)
    target_link_options(velmora_fuzz PRIVATE -fsanitize=fuzzer)
endif()
