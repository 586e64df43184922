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

Text linearText(Var* v) {
    Text text;
    if (v->isNamed()) {
        text = v->name;
    } else {
        v->value->toText(text);
    }
    return text;
}

[[noreturn]] void refuse(Value* value) {
    throw Error(ErrorCode::incorrectArguments, plotHandler, value);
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

Var* plotHandler(Var* argument) {
    Value* given = requireArgument(plotHandler, argument)->value.get();
    auto* list = dynCast<List>(given);
    if (list == nullptr || (list->count() != 4 && list->count() != 6)) {
        refuse(given);
    }
    const bool fixedRange = list->count() == 6;
    Var* f = list->items[0];
    Var* x = list->items[1];
    // The bounds first, before x becomes a Real, as for the scans.
    const double from = realOf(list->items[2]);
    const double to = realOf(list->items[3]);
    double bottom = 0;
    double top = 1;
    if (fixedRange) {
        bottom = realOf(list->items[4]);
        top = realOf(list->items[5]);
    }
    // The spans must be numbers too: positions are fractions of them.
    if (!(from < to) || !std::isfinite(to - from) ||
        (fixedRange && (!(bottom < top) || !std::isfinite(top - bottom)))) {
        refuse(list);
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
        plot->curves.push_back(PlotCurve{linearText(formula), {}});
        plot->curves.back().values.reserve(static_cast<std::size_t>(samples));
        samplers.emplace_back(formula, x);
    }
    x->setKind(ValueKind::real);
    bool anything = false;
    for (int i = 0; i < samples; ++i) {
        // The last point is b itself, so x is left there.
        const double t = i + 1 == samples ? to : from + (to - from) * i / (samples - 1);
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
    Var* result = newHiddenVar();
    result->adopt(std::move(plot));
    return result;
}

} // namespace velmora
