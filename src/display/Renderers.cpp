#include "display/Renderers.h"

#include "compiler/FunctionRegistry.h"
#include "display/Layout.h"
#include "values/Arguments.h"
#include "values/Container.h"
#include "values/DepthGuard.h"
#include "values/Exp.h"
#include "values/Var.h"

#include <algorithm>
#include <string>

namespace velmora {

namespace {

int nameLength(const Exp* node) {
    return clampExtent(static_cast<long long>(node->function->name.length()));
}

const char* nameOf(const Exp* node) {
    return node->function->name.c_str();
}

// A call without argument: the name followed by "()".
bool renderBareCall(Exp* node, Canvas& target) {
    if (node->argument != nullptr) {
        return false;
    }
    target.setText(node->function->name.str() + "()");
    return true;
}

struct Operands {
    Var* first;
    Var* second;
};

Operands twoOperands(Exp* node) {
    List* list = argumentList(nullptr, node->argument, 2);
    return {list->at(0), list->at(1)};
}

void layoutOperand(Exp* node, Var* operand, Canvas& canvas, bool bracketable) {
    layoutVar(operand, canvas, false);
    if (bracketable && needsBrackets(node, operand)) {
        bracketCanvas(canvas);
    }
}

// The infix picture with `gap` blanks on either side of the name.
void renderBinary(Exp* node, Canvas& target, int gap) {
    Operands operands = twoOperands(node);
    Canvas left;
    layoutOperand(node, operands.first, left, true);
    Canvas right;
    layoutOperand(node, operands.second, right, true);
    int height = std::max(left.height(), right.height());
    long long nameColumn = static_cast<long long>(left.width()) + gap;
    long long rightColumn = nameColumn + nameLength(node) + gap;
    target.resize(clampExtent(rightColumn + right.width()), height);
    target.blit(0, centre(height, left.height()), left);
    target.putText(clampExtent(nameColumn), centre(height, 1), nameOf(node));
    target.blit(clampExtent(rightColumn), centre(height, right.height()), right);
}

} // namespace

void renderCall(Exp* node, Canvas& target) {
    if (renderBareCall(node, target)) {
        return;
    }
    Canvas argument;
    layoutVar(node->argument, argument, false);
    // Lists and vectors bring their own brackets.
    if (!isContainer(node->argument->value.get())) {
        bracketCanvas(argument);
    }
    long long column = static_cast<long long>(nameLength(node)) + 1;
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
    CanvasList parts(static_cast<std::size_t>(list->count()));
    long long width = 0;
    int height = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        Canvas& part = parts[i];
        layoutOperand(node, list->at(static_cast<long long>(i)), part, true);
        width += part.width() + (i > 0 ? 3 : 0);
        height = std::max(height, part.height());
    }
    target.resize(clampExtent(width), height);
    long long x = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Canvas& part = parts[i];
        target.blit(clampExtent(x), centre(height, part.height()), part);
        x += part.width();
        if (i + 1 < parts.size()) {
            // The separator is three columns whatever the name's length.
            target.putText(clampExtent(x + 1), centre(height, 1), nameOf(node));
            x += 3;
        }
    }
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

} // namespace

void renderPower(Exp* node, Canvas& target) {
    Operands operands = twoOperands(node);
    Canvas base;
    layoutOperand(node, operands.first, base, true);
    Canvas exponent;
    layoutOperand(node, operands.second, exponent, false);
    if (drawnAsOperatorRow(operands.second)) {
        bracketCanvas(exponent);
    }
    target.resize(clampExtent(static_cast<long long>(base.width()) + exponent.width()),
                  clampExtent(static_cast<long long>(base.height()) + exponent.height()));
    target.blit(0, exponent.height(), base);
    target.blit(base.width(), 0, exponent);
}

void renderFraction(Exp* node, Canvas& target) {
    Operands operands = twoOperands(node);
    Canvas numerator;
    layoutOperand(node, operands.first, numerator, false);
    Canvas denominator;
    layoutOperand(node, operands.second, denominator, false);
    int width = std::max(numerator.width(), denominator.width());
    long long denominatorRow = static_cast<long long>(numerator.height()) + 1;
    target.resize(width, clampExtent(denominatorRow + denominator.height()));
    target.blit(centre(width, numerator.width()), 0, numerator);
    target.blit(centre(width, denominator.width()), clampExtent(denominatorRow), denominator);
    target.drawLine(0, numerator.height(), 1, 0, width);
}

void renderRoot(Exp* node, Canvas& target) {
    if (renderBareCall(node, target)) {
        return;
    }
    Canvas radicand;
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
    layoutOperand(node, operands.first, base, false);
    Canvas operand;
    layoutOperand(node, operands.second, operand, true);
    long long operandColumn = static_cast<long long>(base.width()) + 4;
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
