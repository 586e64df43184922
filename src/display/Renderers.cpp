#include "display/Renderers.h"

#include "compiler/FunctionRegistry.h"
#include "display/Layout.h"
#include "values/Arguments.h"
#include "values/Container.h"
#include "values/DepthGuard.h"
#include "values/Exp.h"
#include "values/Real.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace velmora {

Operands twoOperands(Exp* node) {
    List* list = argumentList(nullptr, node->argument, 2);
    return {list->at(0), list->at(1)};
}

namespace {

int nameLength(const Exp* node) {
    return clampExtent(static_cast<long long>(node->function->name.length()));
}

std::string_view nameOf(const Exp* node) {
    return node->function->name.str();
}

// The columns a part placed at `column` of the target must keep: those that land on the
// target's kept columns, and never more than it would keep anyway.
void keepFrom(const Canvas& target, long long column, Canvas& part) {
    const long long room = std::max(static_cast<long long>(target.keptColumns()) - column, 0LL);
    part.keepColumns(static_cast<int>(std::min(room, static_cast<long long>(part.keptColumns()))));
}

// A call without argument: the name followed by "()".
bool renderBareCall(Exp* node, Canvas& target) {
    if (node->argument != nullptr) {
        return false;
    }
    target.setText(node->function->name.str() + "()");
    return true;
}

// needsBrackets, answered at once for an operand that is no reference.
bool bracketsNeeded(Exp* node, Var* operand) {
    auto* value = dynCast<Exp>(operand->value.get());
    if (value == nullptr) {
        return false;
    }
    if (value->function != nullptr) {
        return node->function->precedence > value->function->precedence;
    }
    return needsBrackets(node, operand);
}

// The stack a layoutVar of a name stands on below its caller, with room to spare.
constexpr std::size_t kNameFrameBytes = 4096;

void layoutOperand(Exp* node, Var* operand, Canvas& canvas, bool bracketable) {
    // A name, the leaf of most formulas, is drawn here when the depth guard that layoutVar
    // would stand could not fail; it still polls as that guard would.
    if (operand->isNamed() && std::string_view(operand->name.str()) != "about" &&
        DepthGuard::hasRoom(1, kNameFrameBytes)) {
        pollInterrupt();
        canvas.setText(operand->name.str());
    } else {
        layoutVar(operand, canvas, false);
    }
    if (bracketable && bracketsNeeded(node, operand)) {
        bracketCanvas(canvas);
    }
}

// The infix picture with `gap` blanks on either side of the name.
void renderBinary(Exp* node, Canvas& target, int gap) {
    Operands operands = twoOperands(node);
    Canvas left;
    layoutOperand(node, operands.first, left, true);
    long long nameColumn = static_cast<long long>(left.width()) + gap;
    long long rightColumn = nameColumn + nameLength(node) + gap;
    Canvas right;
    keepFrom(target, rightColumn, right);
    layoutOperand(node, operands.second, right, true);
    // None of these operators gives one value however its chains are grouped, and a row of
    // them is read from the left.
    if (bindsAsTightly(node, operands.second) != nullptr) {
        bracketCanvas(right);
    }
    int height = std::max(left.height(), right.height());
    target.resizeTakingCells(clampExtent(rightColumn + right.width()), height, left,
                             centre(height, left.height()));
    target.putText(clampExtent(nameColumn), centre(height, 1), nameOf(node));
    target.blit(clampExtent(rightColumn), centre(height, right.height()), right);
}

} // namespace

void renderCall(Exp* node, Canvas& target) {
    if (renderBareCall(node, target)) {
        return;
    }
    long long column = static_cast<long long>(nameLength(node)) + 1;
    Canvas argument;
    keepFrom(target, column, argument);
    layoutVar(node->argument, argument, false);
    // Lists and vectors bring their own brackets.
    if (!isContainer(node->argument->value.get())) {
        bracketCanvas(argument);
    }
    target.resize(clampExtent(column + argument.width()), argument.height());
    target.blit(clampExtent(column), 0, argument);
    target.putText(0, centre(argument.height(), 1), nameOf(node));
}

void renderInfix(Exp* node, Canvas& target) {
    renderBinary(node, target, 1);
}

void renderTight(Exp* node, Canvas& target) {
    renderBinary(node, target, 0);
}

void renderMinus(Exp* node, Canvas& target) {
    if (node->argument != nullptr && isa<List>(node->argument->value.get())) {
        renderInfix(node, target);
        return;
    }
    renderCall(node, target);
}

namespace {

void layoutChain(Exp* node, List* list, Canvas& target);

// The chain node of two or more operands that layoutVar would hand the operand to, when it
// needs no brackets inside the parent: a sum built term by term nests thousands deep in its
// first operands, which are then laid out one call per level.
Exp* nestedChain(Exp* parent, Var* operand) {
    if (operand->isNamed() || !operand->value || std::string_view(operand->name.str()) == "about") {
        return nullptr;
    }
    auto* child = dynCast<Exp>(operand->value.get());
    if (child == nullptr || child->function == nullptr || child->argument == nullptr ||
        parent->function->precedence > child->function->precedence) {
        return nullptr;
    }
    auto* list = dynCast<List>(child->argument->value.get());
    if (list == nullptr || list->count() < 2 ||
        findRenderer(child->function->name.str()) != renderChain) {
        return nullptr;
    }
    return child;
}

// The first operand, as layoutOperand draws it.
void layoutFirstOperand(Exp* node, Var* operand, Canvas& part) {
    Exp* child = nestedChain(node, operand);
    if (child == nullptr) {
        layoutOperand(node, operand, part, true);
        return;
    }
    // What layoutVar would stand for it.
    DepthGuard guard;
    KeptColumnsScope kept(part);
    layoutChain(child, cast<List>(child->argument->value.get()), part);
}

// The operands of the list, one per canvas of `parts`, and the target assembled from them.
void assembleChain(Exp* node, List* list, Canvas* parts, Canvas& target) {
    const auto count = static_cast<std::size_t>(list->count());
    if (count == 0) {
        target.resize(0, 0);
        return;
    }
    long long width = 0;
    int height = 0;
    for (std::size_t i = 0; i < count; ++i) {
        Canvas& part = parts[i];
        if (i == 0) {
            layoutFirstOperand(node, list->at(0), part);
        } else {
            width += 3;
            keepFrom(target, width, part);
            layoutOperand(node, list->at(static_cast<long long>(i)), part, true);
        }
        width += part.width();
        height = std::max(height, part.height());
    }
    target.resizeTakingCells(clampExtent(width), height, parts[0],
                             centre(height, parts[0].height()));
    long long x = parts[0].width();
    for (std::size_t i = 1; i < count; ++i) {
        // The separator is three columns whatever the name's length.
        target.putText(clampExtent(x + 1), centre(height, 1), nameOf(node));
        x += 3;
        const Canvas& part = parts[i];
        target.blit(clampExtent(x), centre(height, part.height()), part);
        x += part.width();
    }
}

// The chain of any number of operands but one.
void layoutChain(Exp* node, List* list, Canvas& target) {
    // A big formula is mostly nodes of two operands, which need no list of canvases.
    if (list->count() == 2) {
        Canvas pair[2];
        assembleChain(node, list, pair, target);
        return;
    }
    CanvasList parts(static_cast<std::size_t>(list->count()));
    assembleChain(node, list, parts.data(), target);
}

} // namespace

void renderChain(Exp* node, Canvas& target) {
    if (renderBareCall(node, target)) {
        return;
    }
    auto* list = dynCast<List>(node->argument->value.get());
    if (list == nullptr) {
        renderCall(node, target);
        return;
    }
    if (list->count() == 1) {
        layoutVar(node->argument, target, false);
        return;
    }
    layoutChain(node, list, target);
}

namespace {

// Whether the picture of v is operands with an operator between them on one row. Beside a
// power's base such an exponent would run on into what follows the power.
bool drawnAsOperatorRow(Var* v) {
    DepthGuard guard;
    if (v->isNamed() || !v->value) {
        return false;
    }
    auto* node = dynCast<Exp>(v->value.get());
    if (node == nullptr || node->argument == nullptr) {
        return false;
    }
    if (node->function == nullptr) {
        return drawnAsOperatorRow(node->argument);
    }
    Renderer renderer = findRenderer(node->function->name.str());
    auto* list = dynCast<List>(node->argument->value.get());
    if (renderer == renderChain) {
        return list != nullptr && list->count() > 1;
    }
    if (renderer == renderMinus) {
        return list != nullptr;
    }
    return renderer == renderInfix || renderer == renderTight;
}

// Whether v is drawn as a negative number, as the rules leave them in formulas.
bool drawnNegative(Var* v) {
    for (std::size_t steps = VarTable::instance().size() + 1; steps > 0 && !v->isNamed(); --steps) {
        if (auto* real = dynCast<Real>(v->value.get())) {
            return real->number < 0;
        }
        auto* reference = dynCast<Exp>(v->value.get());
        if (reference == nullptr || reference->function != nullptr ||
            reference->argument == nullptr) {
            return false;
        }
        v = reference->argument;
    }
    return false;
}

} // namespace

void renderPower(Exp* node, Canvas& target) {
    Operands operands = twoOperands(node);
    Canvas base;
    layoutOperand(node, operands.first, base, true);
    // A tower of exponents is read from the top down, and a minus before a power negates the
    // power, not its base.
    if (bindsAsTightly(node, operands.first) != nullptr || drawnNegative(operands.first)) {
        bracketCanvas(base);
    }
    Canvas exponent;
    keepFrom(target, base.width(), exponent);
    layoutOperand(node, operands.second, exponent, false);
    if (drawnAsOperatorRow(operands.second)) {
        bracketCanvas(exponent);
    }
    target.resizeTakingCells(clampExtent(static_cast<long long>(base.width()) + exponent.width()),
                             clampExtent(static_cast<long long>(base.height()) + exponent.height()),
                             base, exponent.height());
    target.blit(base.width(), 0, exponent);
}

void renderFraction(Exp* node, Canvas& target) {
    Operands operands = twoOperands(node);
    Canvas numerator;
    layoutOperand(node, operands.first, numerator, false);
    Canvas denominator;
    layoutOperand(node, operands.second, denominator, false);
    // Fractions stacked below one another are read as the upper one over what is below.
    if (Exp* inner = bindsAsTightly(node, operands.second);
        inner != nullptr && findRenderer(nameOf(inner)) == renderFraction) {
        bracketCanvas(denominator);
    }
    int width = std::max(numerator.width(), denominator.width());
    long long denominatorRow = static_cast<long long>(numerator.height()) + 1;
    const int numeratorColumn = centre(width, numerator.width());
    if (numeratorColumn == 0) {
        target.resizeTakingCells(width, clampExtent(denominatorRow + denominator.height()),
                                 numerator, 0);
    } else {
        target.resize(width, clampExtent(denominatorRow + denominator.height()));
        target.blit(numeratorColumn, 0, numerator);
    }
    target.blit(centre(width, denominator.width()), clampExtent(denominatorRow), denominator);
    target.drawLine(0, numerator.height(), 1, 0, width);
}

void renderRoot(Exp* node, Canvas& target) {
    if (renderBareCall(node, target)) {
        return;
    }
    Canvas radicand;
    keepFrom(target, 1, radicand);
    layoutVar(node->argument, radicand, false);
    int width = clampExtent(static_cast<long long>(radicand.width()) + 1);
    int height = clampExtent(static_cast<long long>(radicand.height()) + 1);
    target.resize(width, height);
    target.blit(1, 1, radicand);
    target.drawLine(0, 0, 1, 0, width);
    target.drawLine(0, 0, 0, 1, height);
    target.put(0, 0, cornerChar(false, true, true, false));
    target.put(0, height - 1, cornerChar(true, true, false, true));
}

void renderAbs(Exp* node, Canvas& target) {
    if (renderBareCall(node, target)) {
        return;
    }
    Canvas inner;
    keepFrom(target, 1, inner);
    layoutVar(node->argument, inner, false);
    int right = clampExtent(static_cast<long long>(inner.width()) + 1);
    target.resize(clampExtent(static_cast<long long>(inner.width()) + 2), inner.height());
    target.blit(1, 0, inner);
    target.drawLine(0, 0, 0, 1, inner.height());
    target.drawLine(right, 0, 0, 1, inner.height());
}

void renderLog(Exp* node, Canvas& target) {
    Operands operands = twoOperands(node);
    Canvas base;
    keepFrom(target, 3, base);
    layoutOperand(node, operands.first, base, false);
    long long operandColumn = static_cast<long long>(base.width()) + 4;
    Canvas operand;
    keepFrom(target, operandColumn, operand);
    layoutOperand(node, operands.second, operand, true);
    target.resize(clampExtent(operandColumn + operand.width()),
                  clampExtent(static_cast<long long>(base.height()) + operand.height()));
    target.putText(0, operand.height() - 1, "log");
    target.blit(3, operand.height(), base);
    target.blit(clampExtent(operandColumn), 0, operand);
}

void renderDerivative(Exp* node, Canvas& target) {
    Operands operands = twoOperands(node);
    constexpr int kWidestUnbracketed = 3;
    Canvas function;
    layoutVar(operands.first, function, false);
    if (needsBrackets(node, operands.first) || function.width() > kWidestUnbracketed) {
        bracketCanvas(function);
    }
    Canvas variable;
    layoutOperand(node, operands.second, variable, false);

    Canvas quotient;
    quotient.resize(clampExtent(static_cast<long long>(variable.width()) + 1),
                    clampExtent(static_cast<long long>(variable.height()) + 2));
    quotient.putText(centre(quotient.width(), 1), 0, "d");
    quotient.putText(0, 2, "d");
    quotient.drawLine(0, 1, 1, 0, quotient.width());
    quotient.blit(1, 2, variable);

    int height = std::max(quotient.height(), function.height());
    long long functionColumn = static_cast<long long>(quotient.width()) + 1;
    target.resize(clampExtent(functionColumn + function.width()), height);
    target.blit(0, centre(height, quotient.height()), quotient);
    target.blit(clampExtent(functionColumn), centre(height, function.height()), function);
}

} // namespace velmora
