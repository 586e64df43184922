#include "display/Textbook.h"

#include "base/Interrupt.h"
#include "display/Layout.h"
#include "display/Renderers.h"
#include "values/Arguments.h"
#include "values/Container.h"
#include "values/DepthGuard.h"
#include "values/Exact.h"
#include "values/Exp.h"
#include "values/FunctionEntry.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

namespace {

RoundBracketCells roundCells = kCornerBrackets;

int layoutPart(Var* var, Canvas& canvas, bool force);

// The columns a part placed at `column` of the target must keep: those that land on the
// target's kept columns, and never more than it would keep anyway.
void keepFrom(const Canvas& target, long long column, Canvas& part) {
    const long long room = std::max(static_cast<long long>(target.keptColumns()) - column, 0LL);
    part.keepColumns(static_cast<int>(std::min(room, static_cast<long long>(part.keptColumns()))));
}

// One column on either side, as high as the picture: the ends of a tall bracket are `top` and
// `bottom`, its middle vertical lines; a picture of one row gets `open` and `close`.
void enclose(Canvas& canvas, char open, char close, const RoundBracketCells& ends) {
    if (canvas.height() == 0) {
        canvas.resize(canvas.width(), 1);
    }
    const int height = canvas.height();
    const int right = clampExtent(static_cast<long long>(canvas.width()) + 1);
    canvas.widen(1, 1);
    if (height == 1) {
        canvas.put(0, 0, open);
        canvas.put(right, 0, close);
        return;
    }
    canvas.drawLine(0, 0, 0, 1, height);
    canvas.drawLine(right, 0, 0, 1, height);
    canvas.put(0, 0, ends.topLeft);
    canvas.put(0, height - 1, ends.bottomLeft);
    canvas.put(right, 0, ends.topRight);
    canvas.put(right, height - 1, ends.bottomRight);
}

void roundBrackets(Canvas& canvas) {
    enclose(canvas, '(', ')', roundCells);
}

void squareBrackets(Canvas& canvas) {
    enclose(canvas, '[', ']', kCornerBrackets);
}

// How a node's picture meets what stands beside it.
enum class Drawn {
    closed,   // a name with its own brackets, a root, bars, a bracketed list: never bracketed
    row,      // operands with operators between them on the baseline
    fraction, // a bar, which groups what stands above and below it
    power,
    prefix, // a sign or d/dx in front of its operand
};

Drawn drawnAs(Exp* node) {
    if (node->argument == nullptr) {
        return Drawn::closed;
    }
    const Renderer renderer = findRenderer(node->function->name.str());
    const bool overList = isa<List>(node->argument->value.get());
    if (renderer == renderChain) {
        return overList && cast<List>(node->argument->value.get())->count() > 1 ? Drawn::row
                                                                                : Drawn::closed;
    }
    if (renderer == renderInfix || renderer == renderTight) {
        return Drawn::row;
    }
    if (renderer == renderMinus) {
        return overList ? Drawn::row : Drawn::prefix;
    }
    if (renderer == renderFraction) {
        return Drawn::fraction;
    }
    if (renderer == renderPower) {
        return Drawn::power;
    }
    if (renderer == renderDerivative) {
        return Drawn::prefix;
    }
    return Drawn::closed;
}

// The node whose picture stands for the operand, looking through plain reference nodes; none
// for a name, which is drawn as it is, and for any other value.
Exp* drawnNode(Var* operand) {
    std::size_t steps = 0;
    Var* v = operand;
    while (v != nullptr && !v->isNamed() && std::string_view(v->name.str()) != "about") {
        auto* node = dynCast<Exp>(v->value.get());
        if (node == nullptr) {
            return nullptr;
        }
        if (node->function != nullptr) {
            return node;
        }
        // A reference node can lead back to itself through a named Var (x = x); no chain
        // without a cycle is longer than the table.
        if (++steps > VarTable::instance().size()) {
            return nullptr;
        }
        v = node->argument;
    }
    return nullptr;
}

// A chain's right operand of its own binding gives the same value however grouped.
enum class Role { left, right, chained, base };

// Operands bind as the compiler groups them: every operator takes its left operand first, so
// one that binds as tightly as its operator is bracketed on the right only, and a power's base
// whenever it is a power itself.
bool needsParens(const Exp* parent, Var* operand, Role role) {
    Exp* node = drawnNode(operand);
    if (node == nullptr) {
        return false;
    }
    const Drawn drawn = drawnAs(node);
    if (drawn == Drawn::closed) {
        return false;
    }
    if (role == Role::base && drawn != Drawn::prefix) {
        return true;
    }
    if (drawn == Drawn::fraction) {
        return false;
    }
    const int outer = parent->function->precedence;
    const int inner = node->function->precedence;
    if (role == Role::left || (role == Role::chained && drawn != Drawn::prefix)) {
        return outer > inner;
    }
    return outer >= inner;
}

// A name is drawn at once: it is the leaf of most formulas.
int layoutOperand(const Exp* parent, Var* operand, Canvas& canvas, Role role, bool bracketable) {
    int baseline = 0;
    if (operand->isNamed() && std::string_view(operand->name.str()) != "about") {
        pollInterrupt();
        canvas.setText(operand->name.str());
    } else {
        baseline = layoutPart(operand, canvas, false);
    }
    if (bracketable && needsParens(parent, operand, role)) {
        roundBrackets(canvas);
    }
    return baseline;
}

// What stands between two parts of a row: `before` blanks, the name, `after` blanks.
struct Separator {
    std::string_view name;
    int before;
    int after;
    long long width() const { return static_cast<long long>(name.size()) + before + after; }
};

// The parts side by side, each on the common baseline, with the separator between two of them
// written on it. Returns the baseline. The first part's cells are taken over.
int placeRow(Canvas& target, Canvas* parts, const int* baselines, std::size_t count,
             Separator separator) {
    int above = 0;
    int below = 0;
    long long width = 0;
    for (std::size_t i = 0; i < count; ++i) {
        above = std::max(above, baselines[i]);
        below = std::max(below, parts[i].height() - baselines[i] - 1);
        width += parts[i].width();
    }
    if (count == 0) {
        target.resize(0, 1);
        return 0;
    }
    width += separator.width() * static_cast<long long>(count - 1);
    const int height = clampExtent(static_cast<long long>(above) + 1 + below);
    target.resizeTakingCells(clampExtent(width), height, parts[0], above - baselines[0]);
    long long x = parts[0].width();
    for (std::size_t i = 1; i < count; ++i) {
        pollEvery256(i);
        target.putText(clampExtent(x + separator.before), above, separator.name);
        x += separator.width();
        target.blit(clampExtent(x), above - baselines[i], parts[i]);
        x += parts[i].width();
    }
    return above;
}

// The items of a list or vector on one baseline, separated by ", ", without brackets.
int layoutItems(Container* sequence, Canvas& target) {
    const auto count = static_cast<std::size_t>(sequence->count());
    CanvasList items(count);
    std::vector<int> baselines(count);
    long long column = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            column += 2;
            keepFrom(target, column, items[i]);
        }
        baselines[i] = layoutPart(sequence->items[i], items[i], false);
        column += items[i].width();
    }
    return placeRow(target, items.data(), baselines.data(), count, {",", 0, 1});
}

int layoutSequence(Container* sequence, Canvas& target) {
    const int baseline = layoutItems(sequence, target);
    squareBrackets(target);
    return baseline;
}

std::string_view nameOf(const Exp* node) {
    return node->function->name.str();
}

// The name, then the argument in round brackets: the items of an argument list, anything else
// as it is drawn.
int layoutCall(Exp* node, Canvas& target) {
    if (node->argument == nullptr) {
        target.setText(std::string(nameOf(node)) + "()");
        return 0;
    }
    const auto column = static_cast<long long>(nameOf(node).size());
    Canvas argument;
    keepFrom(target, column, argument);
    int baseline = 0;
    if (auto* list = dynCast<List>(node->argument->value.get());
        list != nullptr && !node->argument->isNamed()) {
        DepthGuard guard;
        baseline = layoutItems(list, argument);
    } else {
        baseline = layoutPart(node->argument, argument, false);
    }
    roundBrackets(argument);
    target.resize(clampExtent(column + argument.width()), argument.height());
    target.blit(clampExtent(column), 0, argument);
    target.putText(0, baseline, nameOf(node));
    return baseline;
}

int layoutBinary(Exp* node, Canvas& target, int gap) {
    const Separator separator{nameOf(node), gap, gap};
    Operands operands = twoOperands(node);
    Canvas parts[2];
    int baselines[2];
    baselines[0] = layoutOperand(node, operands.first, parts[0], Role::left, true);
    keepFrom(target, parts[0].width() + separator.width(), parts[1]);
    baselines[1] = layoutOperand(node, operands.second, parts[1], Role::right, true);
    return placeRow(target, parts, baselines, 2, separator);
}

int layoutSpaced(Exp* node, Canvas& target) {
    return layoutBinary(node, target, 1);
}

int layoutChainItems(Exp* node, List* list, Canvas& target);

// A sum built term by term nests thousands deep in its first operands: the nested chain is
// laid out one call per level, under the depth guard layoutPart would stand.
int layoutFirstOfChain(Exp* node, Var* operand, Canvas& part) {
    Exp* child = operand->isNamed() ? nullptr : dynCast<Exp>(operand->value.get());
    if (child != nullptr && child->function != nullptr && child->argument != nullptr &&
        node->function->precedence <= child->function->precedence &&
        std::string_view(operand->name.str()) != "about" &&
        findRenderer(child->function->name.str()) == renderChain) {
        if (auto* list = dynCast<List>(child->argument->value.get());
            list != nullptr && list->count() > 1) {
            DepthGuard guard;
            KeptColumnsScope kept(part);
            return layoutChainItems(child, list, part);
        }
    }
    return layoutOperand(node, operand, part, Role::left, true);
}

int assembleChain(Exp* node, List* list, Canvas* parts, int* baselines, Canvas& target) {
    const auto count = static_cast<std::size_t>(list->count());
    const Separator separator{nameOf(node), 1, 1};
    long long column = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (i == 0) {
            baselines[0] = layoutFirstOfChain(node, list->at(0), parts[0]);
        } else {
            column += separator.width();
            keepFrom(target, column, parts[i]);
            baselines[i] = layoutOperand(node, list->at(static_cast<long long>(i)), parts[i],
                                         Role::chained, true);
        }
        column += parts[i].width();
    }
    return placeRow(target, parts, baselines, count, separator);
}

int layoutChainItems(Exp* node, List* list, Canvas& target) {
    if (list->count() == 2) {
        Canvas pair[2];
        int baselines[2];
        return assembleChain(node, list, pair, baselines, target);
    }
    const auto count = static_cast<std::size_t>(list->count());
    CanvasList parts(count);
    std::vector<int> baselines(count);
    return assembleChain(node, list, parts.data(), baselines.data(), target);
}

int layoutChain(Exp* node, Canvas& target) {
    if (node->argument == nullptr) {
        return layoutCall(node, target);
    }
    auto* list = dynCast<List>(node->argument->value.get());
    if (list == nullptr) {
        return layoutCall(node, target);
    }
    if (list->count() == 1) {
        return layoutPart(node->argument, target, false);
    }
    if (list->count() == 0) {
        target.resize(0, 0);
        return 0;
    }
    return layoutChainItems(node, list, target);
}

// A negation is its sign on the baseline, then the operand.
int layoutMinus(Exp* node, Canvas& target) {
    if (node->argument == nullptr) {
        return layoutCall(node, target);
    }
    if (isa<List>(node->argument->value.get())) {
        return layoutSpaced(node, target);
    }
    Canvas operand;
    keepFrom(target, 1, operand);
    const int baseline = layoutOperand(node, node->argument, operand, Role::right, true);
    target.resize(clampExtent(static_cast<long long>(operand.width()) + 1), operand.height());
    target.blit(1, 0, operand);
    target.putText(0, baseline, nameOf(node));
    return baseline;
}

int layoutPower(Exp* node, Canvas& target) {
    Operands operands = twoOperands(node);
    Canvas base;
    const int baseBaseline = layoutOperand(node, operands.first, base, Role::base, true);
    Canvas exponent;
    keepFrom(target, base.width(), exponent);
    layoutOperand(node, operands.second, exponent, Role::right, false);
    target.resizeTakingCells(clampExtent(static_cast<long long>(base.width()) + exponent.width()),
                             clampExtent(static_cast<long long>(base.height()) + exponent.height()),
                             base, exponent.height());
    target.blit(base.width(), 0, exponent);
    return clampExtent(static_cast<long long>(exponent.height()) + baseBaseline);
}

// The bar one column wider than numerator and denominator on either side.
int layoutQuotient(Canvas& target, const Canvas& numerator, const Canvas& denominator) {
    const int width =
        clampExtent(static_cast<long long>(std::max(numerator.width(), denominator.width())) + 2);
    const long long denominatorRow = static_cast<long long>(numerator.height()) + 1;
    target.resize(width, clampExtent(denominatorRow + denominator.height()));
    target.blit(centre(width, numerator.width()), 0, numerator);
    target.drawLine(0, numerator.height(), 1, 0, width);
    target.blit(centre(width, denominator.width()), clampExtent(denominatorRow), denominator);
    return numerator.height();
}

int layoutFraction(Exp* node, Canvas& target) {
    Operands operands = twoOperands(node);
    Canvas numerator;
    layoutOperand(node, operands.first, numerator, Role::left, false);
    Canvas denominator;
    layoutOperand(node, operands.second, denominator, Role::right, false);
    return layoutQuotient(target, numerator, denominator);
}

int layoutRoot(Exp* node, Canvas& target) {
    if (node->argument == nullptr) {
        return layoutCall(node, target);
    }
    Canvas radicand;
    keepFrom(target, 1, radicand);
    const int baseline = layoutPart(node->argument, radicand, false);
    const int width = clampExtent(static_cast<long long>(radicand.width()) + 1);
    const int height = clampExtent(static_cast<long long>(radicand.height()) + 1);
    target.resize(width, height);
    target.blit(1, 1, radicand);
    target.drawLine(0, 0, 1, 0, width);
    target.drawLine(0, 0, 0, 1, height);
    target.put(0, 0, cornerChar(false, true, true, false));
    target.put(0, height - 1, cornerChar(true, true, false, true));
    return clampExtent(static_cast<long long>(baseline) + 1);
}

int layoutAbs(Exp* node, Canvas& target) {
    if (node->argument == nullptr) {
        return layoutCall(node, target);
    }
    Canvas inner;
    keepFrom(target, 1, inner);
    const int baseline = layoutPart(node->argument, inner, false);
    const int right = clampExtent(static_cast<long long>(inner.width()) + 1);
    target.resize(clampExtent(static_cast<long long>(inner.width()) + 2), inner.height());
    target.blit(1, 0, inner);
    target.drawLine(0, 0, 0, 1, inner.height());
    target.drawLine(right, 0, 0, 1, inner.height());
    return baseline;
}

// "log" on the baseline, the base below it as a subscript, then the operand in brackets.
int layoutLog(Exp* node, Canvas& target) {
    Operands operands = twoOperands(node);
    constexpr int kNameWidth = 3;
    Canvas base;
    keepFrom(target, kNameWidth, base);
    layoutOperand(node, operands.first, base, Role::left, false);
    const long long operandColumn = static_cast<long long>(base.width()) + kNameWidth;
    Canvas operand;
    keepFrom(target, operandColumn, operand);
    const int baseline = layoutOperand(node, operands.second, operand, Role::right, false);
    roundBrackets(operand);
    const long long baseRow = static_cast<long long>(baseline) + 1;
    target.resize(clampExtent(operandColumn + operand.width()),
                  std::max(operand.height(), clampExtent(baseRow + base.height())));
    target.putText(0, baseline, "log");
    target.blit(kNameWidth, clampExtent(baseRow), base);
    target.blit(clampExtent(operandColumn), 0, operand);
    return baseline;
}

// d over d and the variable, as a fraction whose bar is the baseline, then the function.
int layoutDerivative(Exp* node, Canvas& target) {
    Operands operands = twoOperands(node);
    Canvas function;
    int baselines[2];
    baselines[1] = layoutOperand(node, operands.first, function, Role::right, false);
    if (Exp* drawn = drawnNode(operands.first);
        drawn != nullptr && (drawnAs(drawn) == Drawn::row || drawnAs(drawn) == Drawn::prefix)) {
        roundBrackets(function);
    }
    Canvas variable;
    const int variableBaseline = layoutOperand(node, operands.second, variable, Role::right, false);
    Canvas differential;
    differential.resize(clampExtent(static_cast<long long>(variable.width()) + 1),
                        variable.height());
    differential.putText(0, variableBaseline, "d");
    differential.blit(1, 0, variable);
    Canvas numerator;
    numerator.setText("d");
    Canvas parts[2];
    baselines[0] = layoutQuotient(parts[0], numerator, differential);
    parts[1].swapWith(function);
    return placeRow(target, parts, baselines, 2, {"", 1, 0});
}

// An exact fraction is drawn as a quotient, its sign on the bar's row; any other exact number
// as its text.
int layoutExact(Exact* exact, Canvas& target) {
    const std::string shownText = shownDigits(exact->text.view());
    const std::string_view text = shownText;
    const std::size_t slash = text.find('/');
    if (exact->complex || slash == std::string_view::npos) {
        target.setText(text);
        return 0;
    }
    const std::size_t start = text[0] == '-' ? 1 : 0;
    Canvas numerator;
    numerator.setText(text.substr(start, slash - start));
    Canvas denominator;
    denominator.setText(text.substr(slash + 1));
    if (start == 0) {
        return layoutQuotient(target, numerator, denominator);
    }
    Canvas quotient;
    const int baseline = layoutQuotient(quotient, numerator, denominator);
    target.resize(clampExtent(static_cast<long long>(quotient.width()) + 1), quotient.height());
    target.putText(0, baseline, "-");
    target.blit(1, 0, quotient);
    return baseline;
}

int layoutNode(Exp* node, Canvas& target) {
    const Renderer renderer = findRenderer(node->function->name.str());
    if (renderer == renderChain) {
        return layoutChain(node, target);
    }
    if (renderer == renderInfix) {
        return layoutSpaced(node, target);
    }
    if (renderer == renderTight) {
        return layoutBinary(node, target, 0);
    }
    if (renderer == renderMinus) {
        return layoutMinus(node, target);
    }
    if (renderer == renderPower) {
        return layoutPower(node, target);
    }
    if (renderer == renderFraction) {
        return layoutFraction(node, target);
    }
    if (renderer == renderRoot) {
        return layoutRoot(node, target);
    }
    if (renderer == renderAbs) {
        return layoutAbs(node, target);
    }
    if (renderer == renderLog) {
        return layoutLog(node, target);
    }
    if (renderer == renderDerivative) {
        return layoutDerivative(node, target);
    }
    return layoutCall(node, target);
}

int layoutPart(Var* var, Canvas& canvas, bool force) {
    DepthGuard guard;
    KeptColumnsScope kept(canvas);
    const bool drawnAsItIs =
        std::string_view(var->name.str()) == "about" || (var->isNamed() && !force) || !var->value;
    if (!drawnAsItIs) {
        Value* value = var->value.get();
        if (auto* sequence = dynCast<Container>(value)) {
            return layoutSequence(sequence, canvas);
        }
        if (auto* exact = dynCast<Exact>(value)) {
            return layoutExact(exact, canvas);
        }
        if (auto* node = dynCast<Exp>(value)) {
            InFormula inFormula;
            if (node->function != nullptr) {
                return layoutNode(node, canvas);
            }
            if (node->argument != nullptr) {
                return layoutPart(node->argument, canvas, false);
            }
        }
    }
    // Names, numbers, texts and the about box look the same in both layouts.
    layoutVar(var, canvas, force);
    return typeLabelRow(canvas.height());
}

} // namespace

void setRoundBracketCells(RoundBracketCells cells) {
    roundCells = cells;
}

int layoutTextbook(Var* var, Canvas& canvas, bool force) {
    return layoutPart(var, canvas, force);
}

} // namespace velmora
