// Numeric analysis: derivative, integral, roots, intersections, extrema and the derivative
// test. Each handler stores numbers into the user's variable and re-evaluates the expression;
// the order of those evaluations and of the hidden Vars made is visible to the user (hidden
// numbers, exit statistics, the variable's last number), so the steps below are kept exactly.
//
// Every loop also ends once its position stops moving in double precision, and when a NaN
// (or, in the integral, an infinite tolerance) decides its test: each would otherwise keep it
// running with nothing left to find.
#include "base/Interrupt.h"
#include "builtins/CompiledScan.h"
#include "builtins/Handlers.h"
#include "builtins/Settings.h"
#include "values/Arguments.h"
#include "values/Container.h"
#include "values/Real.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>

namespace velmora {
namespace {

// The double nearest to 1/9, the Richardson weight of the two forward differences.
constexpr double kOneNinth = 0.1111111111111111;
// Differences up to this count as agreement in the derivative test.
constexpr double kAgreement = 0.0001;

// f at t. Every temporary the evaluation leaves is garbage once the number is read.
double valueAt(Var* f, Var* x, double t) {
    pollInterrupt();
    ScanSample sample;
    storeSample(x, t);
    double y = realOf(f);
    sample.finish();
    return y;
}

// The samples of one formula in one scan, the compiled way where it applies.
class Sampler : public ScanSampler {
public:
    Sampler(Var* f, Var* x) : ScanSampler(f, x, valueAt) {}
};

// What every scan sets up: the bounds converted in order, then the settings as they are now.
struct ScanRange {
    double t;
    double bound;
    double quality;
    double step;
    double sign;
};

ScanRange scanRange(Var* lower, Var* upper) {
    ScanRange r{};
    r.t = realOf(lower);
    r.bound = realOf(upper);
    r.quality = scanQuality;
    r.step = (r.bound - r.t) / r.quality;
    r.sign = r.step > 0 ? 1 : -1;
    return r;
}

bool isSame(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

// The refinement loop "passes < D" runs ceil(D) times for D > 0. A depth too large to count
// is unlimited: the refinement then ends once a pass no longer moves its bracket.
long long passLimit(double depth) {
    if (!(depth > 0)) {
        return 0;
    }
    std::optional<long long> count = toIndex(std::ceil(depth));
    return count ? *count : std::numeric_limits<long long>::max();
}

// Rounds to single precision as IEEE conversion does, without the undefined behaviour of
// converting a double beyond the float range.
double roundToSingle(double x) {
    // Halfway between FLT_MAX and the next power of two, which rounds up to infinity.
    constexpr double kOverflow = static_cast<double>(FLT_MAX) + 0x1p103;
    if (std::fabs(x) >= kOverflow) {
        return std::copysign(std::numeric_limits<double>::infinity(), x);
    }
    return static_cast<double>(static_cast<float>(x));
}

// The lower end of the last bracket of a sign change found between lo and hi: the last fine
// point whose test still gives s0.
template <typename Test>
double refineCrossing(double lo, double hi, double quality, long long passes, double sign, bool s0,
                      Test test) {
    double d = (hi - lo) / quality;
    for (long long pass = 0; pass < passes; ++pass) {
        double oldLo = lo;
        double oldHi = hi;
        double oldD = d;
        while (d > 0 && lo + d * sign < hi) {
            double next = lo + d;
            if (next == lo) {
                break;
            }
            lo = next;
            if (test(lo) != s0) {
                break;
            }
        }
        hi = lo;
        lo = lo - d;
        d = (hi - lo) / quality;
        if (isSame(lo, oldLo) && isSame(hi, oldHi) && isSame(d, oldD)) {
            break;
        }
    }
    return lo;
}

// The coarse scan of "nroots" and "nintersects": test(t) is the sign being watched.
template <typename Test> Var* scanCrossings(Var* x, const ScanRange& range, Test test) {
    double t = range.t;
    const double bound = range.bound;
    const double quality = range.quality;
    const double step = range.step;
    const double sign = range.sign;
    long long passes = passLimit(scanDepth);
    x->setKind(ValueKind::real);
    bool s0 = test(t);
    Vec* result = newHiddenVec();
    if (!(step > 0)) {
        return result->owner;
    }
    while (t + sign * step < bound) {
        double next = t + step;
        if (next == t) {
            break;
        }
        t = next;
        bool s1 = test(t);
        if (s1 != s0) {
            double lo = refineCrossing(t - step, t, quality, passes, sign, s0, test);
            result->append(newRealVar(lo));
        }
        s0 = s1;
    }
    return result->owner;
}

// The turning point between lo and hi, refined by the passes; the Real to report is lo - d
// as the last pass left them.
double refineTurn(Sampler& f, double lo, double hi, double quality, long long passes, double sign) {
    double d = (hi - lo) / quality;
    for (long long pass = 0; pass < passes; ++pass) {
        double oldLo = lo;
        double oldHi = hi;
        double oldD = d;
        double p = f.at(lo);
        lo = lo + d;
        double q = f.at(lo);
        while (d > 0 && lo + d * sign < hi) {
            double next = lo + d;
            if (next == lo) {
                break;
            }
            lo = next;
            double r = f.at(lo);
            bool turned = (p < q) != (q < r);
            p = q;
            q = r;
            if (turned) {
                break;
            }
        }
        hi = lo;
        lo = lo - 2 * d;
        d = (hi - lo) / quality;
        if (isSame(lo, oldLo) && isSame(hi, oldHi) && isSame(d, oldD)) {
            break;
        }
    }
    return lo - d;
}

} // namespace

Var* nderHandler(Var* argument) {
    List* items = argumentList(nderHandler, argument, 3);
    Var* f = items->items[0];
    Var* x = items->items[1];
    Var* point = items->items[2];
    double h = stepSize;
    double t = realOf(point);
    x->setKind(ValueKind::real);
    Sampler sample(f, x);
    double y0 = sample.at(t);
    double y1 = sample.at(t + h);
    double wide = 10 * h;
    double y2 = sample.at(wide + t);
    double d1 = (y1 - y0) / h;
    double d2 = (y2 - y0) / wide;
    return newRealVar(d1 - (d2 - d1) * kOneNinth);
}

Var* nintHandler(Var* argument) {
    List* items = argumentList(nintHandler, argument, 4);
    Var* f = items->items[0];
    Var* x = items->items[1];
    const ScanRange range = scanRange(items->items[2], items->items[3]);
    double t = range.t;
    const double bound = range.bound;
    const double step = range.step;
    const double sign = range.sign;
    double h = stepSize;
    x->setKind(ValueKind::real);
    Sampler sample(f, x);
    double prev = sample.at(t);
    double sum = 0;
    // A tolerance of zero or more stops the sum within the Q panels asked for (one more for
    // rounding). A negative one carries it past b by its size, which for a huge one never
    // ends: past as many panels again, the sum stops.
    double panelLimit = 2 * std::ceil(std::fabs(range.quality)) + 2;
    double panels = 0;
    for (;;) {
        // The tolerance decides where b is; an infinite one cannot, and a NaN decides nothing.
        double probe = t + h * sign;
        if (std::isnan(probe) || std::isnan(bound) || std::isinf(h)) {
            break;
        }
        if ((step > 0) != (probe <= bound)) {
            break;
        }
        if (!(panels < panelLimit)) {
            break;
        }
        panels = panels + 1;
        double next = t + step;
        if (next == t) {
            break;
        }
        t = next;
        double y = sample.at(t);
        sum = (y - prev) * step * 0.5 + (prev * step + sum);
        prev = y;
    }
    return newRealVar(sum);
}

Var* nrootsHandler(Var* argument) {
    List* items = argumentList(nrootsHandler, argument, 4);
    Var* f = items->items[0];
    Var* x = items->items[1];
    const ScanRange range = scanRange(items->items[2], items->items[3]);
    Sampler sample(f, x);
    return scanCrossings(x, range, [&sample](double at) { return sample.at(at) > 0; });
}

Var* nintersectsHandler(Var* argument) {
    List* items = argumentList(nintersectsHandler, argument, 5);
    Var* f = items->items[0];
    Var* g = items->items[1];
    Var* x = items->items[2];
    const ScanRange range = scanRange(items->items[3], items->items[4]);
    Sampler sampleF(f, x);
    Sampler sampleG(g, x);
    return scanCrossings(x, range, [&sampleF, &sampleG](double at) {
        double fv = sampleF.at(at);
        return fv > sampleG.at(at);
    });
}

Var* nextremaHandler(Var* argument) {
    List* items = argumentList(nextremaHandler, argument, 4);
    Var* f = items->items[0];
    Var* x = items->items[1];
    const ScanRange range = scanRange(items->items[2], items->items[3]);
    double t = range.t;
    const double bound = range.bound;
    const double quality = range.quality;
    const double step = range.step;
    const double sign = range.sign;
    long long passes = passLimit(scanDepth);
    x->setKind(ValueKind::real);
    Sampler sample(f, x);
    double y0 = sample.at(t);
    t = t + step;
    double y1 = sample.at(t);
    Vec* result = newHiddenVec();
    if (!(step > 0)) {
        return result->owner;
    }
    while (t + sign * step < bound) {
        double next = t + step;
        if (next == t) {
            break;
        }
        t = next;
        double y2 = sample.at(t);
        if ((y0 < y1) != (y1 < y2)) {
            double turn = refineTurn(sample, t - 2 * step, t, quality, passes, sign);
            result->append(newRealVar(turn));
        }
        y0 = y1;
        y1 = y2;
    }
    return result->owner;
}

Var* testderHandler(Var* argument) {
    List* items = argumentList(testderHandler, argument, 5);
    Var* f = items->items[0];
    Var* g = items->items[1];
    Var* x = items->items[2];
    Var* lower = items->items[3];
    Var* upper = items->items[4];
    x->setKind(ValueKind::real);
    Real* total = newHiddenReal();
    List* call = newHiddenList();
    Real* point = newHiddenReal();
    call->append(f);
    call->append(x);
    call->append(point->owner);
    const ScanRange range = scanRange(lower, upper);
    double t = range.t;
    const double bound = range.bound;
    const double step = range.step;
    Sampler sampleG(g, x);
    double samples = 0;
    for (;;) {
        if (std::isnan(t) || std::isnan(bound)) {
            break;
        }
        if ((step > 0) != (t <= bound)) {
            break;
        }
        samples = samples + 1;
        point->number = t;
        ScanSample derivativeSample;
        double nd = realOf(nderHandler(call->owner));
        derivativeSample.finish();
        double gv = sampleG.at(t);
        double diff = nd - gv;
        if (std::fabs(roundToSingle(diff)) > kAgreement) {
            double rel = nd > gv ? (gv - nd) / nd : diff / gv;
            total->number += std::fabs(roundToSingle(rel));
        }
        double next = t + step;
        if (next == t) {
            break;
        }
        t = next;
    }
    total->number = total->number / samples;
    return total->owner;
}

} // namespace velmora
