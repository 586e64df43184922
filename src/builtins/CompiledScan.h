#pragma once

#include "base/Interrupt.h"
#include "values/Forward.h"
#include "values/VarTable.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora {

// A formula of reals, named real variables, arithmetic and the elementary functions, flattened
// once for a numeric scan so that a sample needs no Var per operation. It computes exactly
// what the handlers compute, in the same order, and knows how many temporaries the Var-by-Var
// evaluation makes, so that a scan can count them as made and collected.
class CompiledFormula {
public:
    // None when f is not of that plain kind (or too large to be worth it). x is the scan
    // variable, read at every sample like every named Var.
    static std::optional<CompiledFormula> compile(Var* f, Var* x);

    // The value for the variables' current numbers; none where the Var-by-Var evaluation
    // would raise an error (or a variable no longer holds a Real), so that the sample goes that
    // way and raises it.
    std::optional<double> evaluate();
    // The hidden Vars one Var-by-Var evaluation makes.
    std::uint64_t temporaries() const { return temporaries_; }

private:
    enum class Op : std::uint8_t {
        number,
        variable,
        sum,
        product,
        // A sum or product of two.
        add,
        multiply,
        negate,
        subtract,
        divide,
        power,
        // A power whose exponent is the literal 2.
        square,
        sin,
        cos,
        tan,
        csc,
        sec,
        cot,
        asin,
        acos,
        atan,
        acsc,
        asec,
        acot,
        exp,
        ln,
        log,
        abs,
        sqrt
    };
    struct Step {
        Op op;
        // Operands of a sum or product.
        std::uint32_t count = 0;
        double number = 0;
        Var* variable = nullptr;
    };
    friend class FormulaCompiler;

    std::vector<Step> steps_;
    std::vector<double> stack_;
    std::uint64_t temporaries_ = 0;
};

// pow(x, 2), bit for bit, by one multiply wherever that is provably the same.
double squareAsPow(double x);

// VELMORA_FAST_SCAN=0 evaluates every sample Var by Var: the test of compiled scans compares
// the output both ways.
bool fastScansEnabled();

// Stores t in x's current value. An evaluation may have replaced that value (the derivative
// test's inner "nder" makes x a fresh Real every time), so the store never goes to a Real
// remembered from before.
void storeSample(Var* x, double t);

// The samples of one formula in one scan. The first is taken Var by Var; when that made
// exactly the temporaries the compiled form counts and left none behind, the others go
// through the compiled form, which counts the same temporaries as made and reclaimed. A sample
// the compiled form cannot give (the Var-by-Var way would raise an error) goes the Var-by-Var
// way, with the same numbers and counts.
class ScanSampler {
public:
    using VarByVar = double (*)(Var* f, Var* x, double t);

    ScanSampler(Var* f, Var* x, VarByVar varByVar) : f_(f), x_(x), varByVar_(varByVar) {}

    double at(double t) {
        if (state_ == State::compiled) {
            pollInterrupt();
            storeSample(x_, t);
            if (std::optional<double> y = compiled_->evaluate()) {
                VarTable::instance().countReclaimed(compiled_->temporaries());
                return *y;
            }
            return varByVar_(f_, x_, t);
        }
        return firstOrPlainAt(t);
    }

private:
    double firstOrPlainAt(double t);

    enum class State { first, compiled, plain };
    Var* f_;
    Var* x_;
    VarByVar varByVar_;
    State state_ = State::first;
    std::optional<CompiledFormula> compiled_;
};

} // namespace velmora
