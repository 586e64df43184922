/*
 * Hands each input libFuzzer makes straight to runFuzzInput, unchanged.
 */
#include "FuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    velmora::runFuzzInput(data, size);
    return 0;
}
