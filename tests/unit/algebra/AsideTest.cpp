// The worker that runs the library's long calls: its result comes back onto the same symbols,
// Ctrl-C ends it while the library is still busy, and its memory is bounded.
#include "algebra/Aside.h"

#include "algebra/Adapter.h"
#include "base/Error.h"
#include "base/Interrupt.h"
#include "base/Memory.h"
#include "shell/Dialogue.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace velmora {
namespace {

using algebra::computeAside;
using algebra::symbolOf;

Var* noHandler(Var* argument) {
    return argument;
}

TEST(AsideTest, TheResultComesBackOntoTheSameSymbols) {
    startUp();
    const GiNaC::ex x = symbolOf("x");
    GiNaC::ex e = computeAside(noHandler, [x] { return GiNaC::expand(GiNaC::pow(x + 1, 3)); });
    // The difference can vanish only if the result uses this very x; a new symbol that merely
    // prints as x would leave both cubes standing.
    EXPECT_TRUE((e - (GiNaC::pow(x, 3) + 3 * GiNaC::pow(x, 2) + 3 * x + 1)).expand().is_zero());
    EXPECT_TRUE(e.has(x));
}

TEST(AsideTest, NumbersComeBackWhole) {
    startUp();
    const GiNaC::numeric big = GiNaC::factorial(GiNaC::numeric(3000));
    const GiNaC::numeric third(1, 3);
    const long saved = GiNaC::Digits;
    // Digits is global to the library, so it is saved and put back. At 60 digits the floats below
    // hold more than a double could carry, and a detour through double would show.
    GiNaC::Digits = 60;
    // 3000! holds the factor 7 only 498 times, so dividing by 7^900 leaves a true fraction with
    // 7^402 below the line. The other rows cover zero, both signs and complex numbers.
    const std::vector<GiNaC::ex> rows = {0, 1, -1, big, -big, big / GiNaC::numeric(7).power(900),
                                         -third, GiNaC::I, -2 * GiNaC::I, third - big * GiNaC::I,
                                         -big + third * GiNaC::I,
                                         // Floats, which the archive carries
                                         GiNaC::Pi.evalf(), (1 + GiNaC::I * GiNaC::Pi).evalf()};
    for (const GiNaC::ex& row : rows) {
        SCOPED_TRACE(row);
        const GiNaC::ex back = computeAside(noHandler, [row] { return row; });
        EXPECT_TRUE(back.is_equal(row));
    }
    GiNaC::Digits = saved;
}

TEST(AsideTest, TheLibrarysFailureIsAnError) {
    startUp();
    EXPECT_THROW(
        computeAside(noHandler, []() -> GiNaC::ex { throw std::runtime_error("matrix singular"); }),
        Error);
    // GiNaC throws its own pole error for 0^-1 while the expression is being built; it too must
    // arrive as an Error.
    EXPECT_THROW(
        computeAside(noHandler, []() -> GiNaC::ex { return GiNaC::pow(GiNaC::ex(0), -1); }), Error);
}

TEST(AsideTest, CtrlCEndsALongCallAtOnce) {
    startUp();
    clearInterrupt();
    std::thread later([] {
        // The delay lets the expansion get under way first, so the interrupt meets a call already
        // running.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        requestInterrupt();
    });
    const auto start = std::chrono::steady_clock::now();
    {
        InterruptibleScope running;
        const GiNaC::ex x = symbolOf("x");
        const GiNaC::ex y = symbolOf("y");
        // Far more than a test may wait for, in one call of the library.
        EXPECT_THROW(
            computeAside(noHandler, [x, y] { return GiNaC::expand(GiNaC::pow(x + y + 1, 4000)); }),
            Interrupted);
    }
    later.join();
    clearInterrupt();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(AsideTest, MemoryBeyondTheLineLimitIsOutOfMemory) {
    startUp();
    const std::size_t saved = memory::lineLimit();
    // 64 MiB, against the 4 GiB asked for below, which is 64 times as much.
    memory::setLineLimit(std::size_t{64} << 20);
    EXPECT_THROW(computeAside(noHandler,
                              [] {
                                  std::vector<char> huge(std::size_t{4} << 30, 1);
                                  return GiNaC::ex(static_cast<int>(huge.back()));
                              }),
                 std::bad_alloc);
    memory::setLineLimit(saved);
}

} // namespace
} // namespace velmora
