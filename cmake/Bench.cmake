# Benchmarks, built on request only (make bench).
option(VELMORA_BENCH "Build the benchmarks" OFF)
if(VELMORA_BENCH)
    find_package(benchmark REQUIRED)
    add_executable(velmora_bench ${CMAKE_SOURCE_DIR}/bench/LineBench.cpp)
    target_link_libraries(velmora_bench PRIVATE velmora_core benchmark::benchmark)
    # The yardstick of numeric scans: their sum as a plain compiled loop.
    add_executable(velmora_reference_loop ${CMAKE_SOURCE_DIR}/bench/ReferenceLoop.cpp)
endif()
