// "plot": samples one formula, or each of a vector of them, at evenly spaced points, for the
// picture the display draws of them. The samples go through the compiled scan where it applies,
// exactly as the numeric scans take theirs, so hidden numbers and counts do not depend on it.
#include "builtins/Plot.h"

#include "base/Error.h"
#include "base/Interrupt.h"
#include "builtins/CompiledScan.h"
#include "builtins/Handlers.h"
#include "values/Arguments.h"
#include "values/Container.h"
#include "values/Exp.h"
#include "values/Real.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace velmora {

namespace {

PlotFrameSource frameSource = nullptr;

// Beyond these a frame is not a window anyone has.
constexpr int kMaxColumns = 1000;
constexpr int kMaxRows = 500;
constexpr int kMinColumns = 16;
constexpr int kMinRows = 8;

constexpr double kGap = std::numeric_limits<double>::quiet_NaN();

// An error that ends the plot rather than leaving a gap: the same would come at every sample.
bool endsThePlot(const Error& err) {
    return err.code == ErrorCode::custom &&
           (err.message.equals(kMsgRecursionTooDeep) || err.message.equals(kMsgOutOfMemory));
}

// f at t, or a gap where f raises an error or has no finite value. A failed sample keeps its
// temporaries for the line's collection, as a failed line would.
double sampleVarByVar(Var* f, Var* x, double t) {
    pollInterrupt();
    try {
        ScanSample sample;
        storeSample(x, t);
        double y = realOf(f);
        sample.finish();
        return std::isfinite(y) ? y : kGap;
    } catch (const Error& err) {
        if (endsThePlot(err)) {
            throw;
        }
        VarTable::instance().repairVars();
        return kGap;
    }
}

// The samples of one formula, as the numeric scans take theirs; a sample with no finite value
// is a gap.
class CurveSampler {
public:
    CurveSampler(Var* f, Var* x) : sampler_(f, x, sampleVarByVar) {}

    double at(double t) {
        const double y = sampler_.at(t);
        return std::isfinite(y) ? y : kGap;
    }

private:
    ScanSampler sampler_;
};

// The formulas to draw: the items of a vector, or the one formula.
std::vector<Var*> formulas(Var* f) {
    Value* value = f->value.get();
    while (auto* reference = dynCast<Exp>(value)) {
        if (reference->function != nullptr || reference->argument == nullptr) {
            break;
        }
        value = reference->argument->value.get();
    }
    if (auto* vec = dynCast<Vec>(value)) {
        return vec->items;
    }
    return {f};
}

PlotNameWriter nameWriter = nullptr;

Text linearText(Var* v) {
    Text text;
    if (v->isNamed()) {
        text = v->name;
    } else if (nameWriter != nullptr) {
        text.assign(nameWriter(v));
    } else {
        v->value->toText(text);
    }
    return text;
}

[[noreturn]] void refuse(const char* message, Value* value) {
    throw Error(ErrorCode::custom, message, value);
}

// The variable to plot over: a plain name, and not one of the constants, which a plot would
// overwrite.
void checkVariable(Var* x) {
    if (!x->isNamed()) {
        refuse(kMsgPlotNotAVariable, x->value.get());
    }
    for (const char* constant : {"pi", "E"}) {
        if (x->name.equals(constant)) {
            throw Error(ErrorCode::custom, std::string(kMsgPlotConstantVariable) + constant,
                        x->value.get());
        }
    }
}

// The sample points, from and to themselves at the ends. Where the span times the index
// overflows, the point is a mix of the two ends instead.
double samplePoint(double from, double to, int i, int samples) {
    if (i + 1 >= samples) {
        return to;
    }
    const double along = (to - from) * i;
    if (std::isfinite(along)) {
        return from + along / (samples - 1);
    }
    const double t = static_cast<double>(i) / (samples - 1);
    return from * (1 - t) + to * t;
}

// Samples beyond the quartiles by this many times their distance count as far out; only those
// are looked at as a pole's.
constexpr double kFarOut = 3;
// A far-out sample is looked at closer over this many rounds, each on a grid of so many points
// that narrows to the best of them; near a pole the values keep growing.
constexpr int kProbeRounds = 12;
constexpr int kProbePoints = 8;
// Growth over the later half of the rounds past which the values run away: by then a smooth
// peak is found, and its values grow no more.
constexpr double kRunawayGrowth = 10;
// Far-out peaks looked at per curve; any beyond are taken for poles.
constexpr int kMostProbes = 64;

// Whether f runs away near sample t, whose neighbours lie a step away: the extreme of f over a
// grid that narrows around it keeps growing away from centre.
bool runsAway(CurveSampler& sampler, double t, double step, double lo, double hi, double centre,
              bool up) {
    auto away = [&](double y) { return up ? y - centre : centre - y; };
    double best = t;
    double bestAway = 0;
    std::vector<double> rounds;
    for (int round = 0; round < kProbeRounds; ++round) {
        const double from = std::max(lo, best - step);
        const double to = std::min(hi, best + step);
        // Halves, so that no span of finite values overflows.
        const double spacing = (to / 2 - from / 2) / (kProbePoints + 1) * 2;
        if (!(spacing > 0)) {
            break;
        }
        for (int k = 1; k <= kProbePoints; ++k) {
            const double at = from + spacing * k;
            const double y = sampler.at(at);
            if (std::isfinite(y) && away(y) > bestAway) {
                bestAway = away(y);
                best = at;
            }
        }
        rounds.push_back(bestAway);
        step = spacing;
    }
    const std::size_t n = rounds.size();
    return n >= 4 && rounds[n / 2] > 0 && rounds[n - 1] > kRunawayGrowth * rounds[n / 2];
}

// Marks the samples of a curve that run away near a pole: far-out peaks whose values keep
// growing when looked at closer, with the far-out samples that climb to them.
void markRunaways(PlotCurve& curve, CurveSampler& sampler, double from, double to) {
    const std::vector<double>& y = curve.values;
    std::vector<double> finite;
    for (double v : y) {
        if (std::isfinite(v)) {
            finite.push_back(v);
        }
    }
    if (finite.size() < 4) {
        return;
    }
    std::sort(finite.begin(), finite.end());
    const std::size_t n = finite.size();
    const double lower = finite[n / 4];
    const double upper = finite[(3 * n) / 4];
    const double median = finite[n / 2];
    const double spread = upper - lower;
    const double below = lower - kFarOut * spread;
    const double above = upper + kFarOut * spread;
    if (!std::isfinite(below) || !std::isfinite(above)) {
        return;
    }
    const int samples = static_cast<int>(y.size());
    // Signed distance beyond the far-out limits, 0 inside them or for a gap.
    auto beyond = [&](int i) {
        if (i < 0 || i >= samples || !std::isfinite(y[static_cast<std::size_t>(i)])) {
            return 0.0;
        }
        const double v = y[static_cast<std::size_t>(i)];
        return v > above ? v - above : v < below ? v - below : 0.0;
    };
    const double step = (to / 2 - from / 2) / (samples - 1) * 2;
    int probes = 0;
    for (int i = 0; i < samples; ++i) {
        const double b = beyond(i);
        if (b == 0) {
            continue;
        }
        const bool up = b > 0;
        auto climbs = [&](int j, int k) {
            const double bj = beyond(j);
            const double bk = beyond(k);
            return up ? bj >= bk : bj <= bk;
        };
        // A peak of its run, inside the range (at an end the values only grow towards it): no
        // neighbour farther out on the same side, and the first sample of a flat top.
        if (i == 0 || i + 1 == samples || beyond(i - 1) == b || !climbs(i, i - 1) ||
            !climbs(i, i + 1)) {
            continue;
        }
        const bool pole =
            ++probes > kMostProbes ||
            runsAway(sampler, samplePoint(from, to, i, samples), step, from, to, median, up);
        if (!pole) {
            continue;
        }
        if (curve.runaway.empty()) {
            curve.runaway.assign(y.size(), false);
        }
        curve.runaway[static_cast<std::size_t>(i)] = true;
        for (int j = i - 1; j >= 0 && beyond(j) != 0 && (beyond(j) > 0) == up && climbs(j + 1, j);
             --j) {
            curve.runaway[static_cast<std::size_t>(j)] = true;
        }
        for (int j = i + 1;
             j < samples && beyond(j) != 0 && (beyond(j) > 0) == up && climbs(j - 1, j); ++j) {
            curve.runaway[static_cast<std::size_t>(j)] = true;
        }
    }
}

} // namespace

void setPlotFrameSource(PlotFrameSource source) {
    frameSource = source;
}

PlotFrame currentPlotFrame() {
    PlotFrame frame = frameSource != nullptr ? frameSource() : PlotFrame{};
    frame.columns = std::clamp(frame.columns, kMinColumns, kMaxColumns);
    frame.rows = std::clamp(frame.rows, kMinRows, kMaxRows);
    return frame;
}

void setPlotNameWriter(PlotNameWriter writer) {
    nameWriter = writer;
}

Var* plotHandler(Var* argument) {
    Value* given = requireArgument(plotHandler, argument)->value.get();
    auto* list = dynCast<List>(given);
    const int count = list != nullptr ? list->count() : 1;
    if (count < 4 || count == 5) {
        refuse(kMsgPlotMissingArgument, given);
    }
    if (count > 6) {
        refuse(kMsgPlotExtraArgument, given);
    }
    const bool fixedRange = count == 6;
    Var* f = list->items[0];
    Var* x = list->items[1];
    checkVariable(x);
    // The bounds first, before x becomes a Real, as for the scans.
    const double from = realOf(list->items[2]);
    const double to = realOf(list->items[3]);
    double bottom = 0;
    double top = 1;
    if (fixedRange) {
        bottom = realOf(list->items[4]);
        top = realOf(list->items[5]);
    }
    if (!(from < to)) {
        refuse(kMsgPlotRangeOrder, list);
    }
    if (!std::isfinite(from) || !std::isfinite(to)) {
        refuse(kMsgPlotRangeFinite, list);
    }
    if (fixedRange && !(bottom < top)) {
        refuse(kMsgPlotVerticalOrder, list);
    }
    if (fixedRange && (!std::isfinite(bottom) || !std::isfinite(top))) {
        refuse(kMsgPlotVerticalFinite, list);
    }

    auto plot = std::make_unique<Plot>();
    Text arguments;
    list->toText(arguments);
    plot->call.assign("plot " + arguments.str());
    plot->variable = linearText(x);
    plot->from = from;
    plot->to = to;
    plot->fixedRange = fixedRange;
    plot->bottom = bottom;
    plot->top = top;
    plot->frame = currentPlotFrame();

    const std::vector<Var*> drawn = formulas(f);
    // At least one sample for every dot column the widest drawing area can have.
    const int samples = plot->frame.columns * plot->frame.dotsAcross() + 1;
    std::vector<CurveSampler> samplers;
    for (Var* formula : drawn) {
        plot->curves.push_back(PlotCurve{linearText(formula), {}, {}});
        plot->curves.back().values.reserve(static_cast<std::size_t>(samples));
        samplers.emplace_back(formula, x);
    }
    x->setKind(ValueKind::real);
    bool anything = false;
    for (int i = 0; i < samples; ++i) {
        const double t = samplePoint(from, to, i, samples);
        for (std::size_t k = 0; k < samplers.size(); ++k) {
            const double y = samplers[k].at(t);
            anything = anything || !std::isnan(y);
            plot->curves[k].values.push_back(y);
        }
    }
    if (!anything) {
        Error err(ErrorCode::custom, kMsgNothingToPlot, list);
        err.handler = plotHandler;
        throw err;
    }
    if (!fixedRange) {
        for (std::size_t k = 0; k < samplers.size(); ++k) {
            markRunaways(plot->curves[k], samplers[k], from, to);
        }
        // The last point is b itself, so x is left there.
        storeSample(x, to);
    }
    Var* result = newHiddenVar();
    result->adopt(std::move(plot));
    return result;
}

} // namespace velmora
