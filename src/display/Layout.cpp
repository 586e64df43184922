/*
 * Draws calculator values as character pictures on a Canvas and keeps the table that tells which
 * function draws which formula node. The registry is filled first; drawing then enters through
 * layoutVar, which writes a name or hands the value on to be laid out by its kind. Lists and plain
 * references come back through layoutVar, while a function node goes to the renderer registered
 * for its name. A depth counter shared by the whole file tells number drawing whether it is inside
 * a formula. The precedence checks draw nothing: they only answer questions about brackets.
 */
#include "display/Layout.h"

#include "base/Interrupt.h"
#include "base/Version.h"
#include "builtins/Settings.h"
#include "compiler/FunctionRegistry.h"
#include "display/Renderers.h"
#include "text/NumberText.h"
#include "values/Container.h"
#include "values/DepthGuard.h"
#include "values/Exact.h"
#include "values/Exp.h"
#include "values/Real.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace velmora {

// The registry is built on the first call and shared by all later ones.
RendererRegistry& RendererRegistry::instance() {
    static RendererRegistry registry;
    return registry;
}

// Each renderer has one entry, placed by its first registration, and further names join that
// entry. The index and the one-byte table are brought up to date here, so a lookup never has to
// scan the entries.
void RendererRegistry::registerRenderer(Renderer renderer, const char* name) {
    auto found = std::find_if(entries_.begin(), entries_.end(), [&](const RendererEntry& entry) {
        return entry.renderer == renderer;
    });
    if (found == entries_.end()) {
        RendererEntry entry;
        entry.renderer = renderer;
        entries_.push_back(std::move(entry));
        // push_back may move the entries, so the iterator is taken afresh before it is used.
        found = entries_.end() - 1;
    }
    found->names.emplace_back(name);
    // The index answers with the first entry that bears the name: a name added to an earlier
    // entry takes over from a later one.
    const Text& added = found->names.back();
    // Names of seven bytes or more share the last bucket; shorter ones have a bucket for their
    // exact length.
    std::vector<FirstMatch>& sameLength = firstMatches_[std::min(added.length(), kLengths - 1)];
    auto match = std::find_if(sameLength.begin(), sameLength.end(),
                              [&](const FirstMatch& m) { return m.name == added.str(); });
    if (match == sameLength.end()) {
        sameLength.push_back({added.str(), found->renderer});
        match = sameLength.end() - 1;
    } else {
        // The holder is found because entries are only ever removed by clear, which empties the
        // index too. If a name belongs to the second entry and is then added to the first, the
        // first takes it over; added to the third, it stays where it is.
        const auto holder =
            std::find_if(entries_.begin(), entries_.end(),
                         [&](const RendererEntry& e) { return e.renderer == match->renderer; });
        if (found < holder) {
            match->renderer = found->renderer;
        }
    }
    // The renderer comes from the index and not from the argument, so both tables agree when an
    // earlier entry already holds the name.
    if (added.length() == 1) {
        oneByteNames_[static_cast<unsigned char>(added.str()[0])] = match->renderer;
    }
}

// Also reached by one-byte names that have no renderer in the byte table. An unknown name gets the
// default renderer, which clear leaves in place.
Renderer RendererRegistry::findLonger(std::string_view name) const {
    for (const FirstMatch& match : firstMatches_[std::min(name.size(), kLengths - 1)]) {
        if (std::string_view(match.name) == name) {
            return match.renderer;
        }
    }
    // Before start-up has filled the registry every node still has a picture.
    return defaultRenderer_ != nullptr ? defaultRenderer_ : renderCall;
}

void registerRenderers() {
    RendererRegistry& registry = RendererRegistry::instance();
    registry.clear();
    registerRenderer(renderChain, "+");
    registerRenderer(renderChain, "*");
    registerRenderer(renderInfix, "=");
    registerRenderer(renderTight, ".");
    registerRenderer(renderInfix, "==");
    registerRenderer(renderInfix, "!=");
    registerRenderer(renderInfix, "<");
    registerRenderer(renderInfix, ">");
    registerRenderer(renderInfix, ">=");
    registerRenderer(renderInfix, "<=");
    registerRenderer(renderInfix, "<<");
    registerRenderer(renderInfix, ">>");
    registerRenderer(renderFraction, "/");
    registerRenderer(renderPower, "^");
    registerRenderer(renderRoot, "sqrt");
    registerRenderer(renderMinus, "-");
    registerRenderer(renderAbs, "abs");
    registerRenderer(renderLog, "log");
    registerRenderer(renderDerivative, "der");
    registerRenderer(renderDerivative, "DER");
    registry.setDefault(renderCall);
}

// Copies the text and puts blanks only into runs of whole digits: "1234567.12345" becomes "1 234
// 567.12345", and "1234" is too short to change.
std::string groupedDigits(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 3);
    std::size_t i = 0;
    while (i < text.size()) {
        if (!isDigit(text[i])) {
            out += text[i++];
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && isDigit(text[end])) {
            ++end;
        }
        // Fraction digits and exponents stay as they are.
        const char before = i > 0 ? text[i - 1] : ' ';
        // Two characters back are needed to tell the exponent in "1e-12345", which stays whole,
        // from the number after the minus in "3-12345", which is grouped.
        const char sign = i > 1 ? text[i - 2] : ' ';
        const bool whole = before != '.' && before != 'e' && before != 'E' &&
                           !((before == '+' || before == '-') && (sign == 'e' || sign == 'E'));
        const std::size_t length = end - i;
        for (std::size_t k = 0; k < length; ++k) {
            // Blanks are counted from the right end of the run: with 7 digits they fall before k =
            // 1 and k = 4, where 6 and 3 digits remain.
            if (whole && length >= 5 && k > 0 && (length - k) % 3 == 0) {
                out += ' ';
            }
            out += text[i + k];
        }
        i = end;
    }
    return out;
}

std::string shownDigits(std::string_view text) {
    return groupDigits != 0 ? groupedDigits(text) : std::string(text);
}

namespace {

// Lists and vectors look the same: items side by side, centred on the tallest, separated by
// ", " and enclosed in brackets.
void layoutSequence(Container* sequence, Canvas& canvas) {
    // Every item is laid out before the sequence gets its size, because the total width and the
    // tallest height are known only then. An empty sequence keeps width 0 and height 1, so the
    // brackets still have a row.
    CanvasList itemCanvases(static_cast<std::size_t>(sequence->count()));
    long long width = 0;
    int height = 1;
    for (std::size_t i = 0; i < itemCanvases.size(); ++i) {
        Canvas& item = itemCanvases[i];
        if (i > 0) {
            // The comma and blank count before the room is worked out: with 10 columns kept and a
            // first item 4 wide, the second may keep 10 - 6 = 4. The sum is a long long so that
            // many wide items cannot overflow an int.
            width += 2;
            // Only the columns that land on the sequence's kept ones are kept.
            const long long room =
                std::max(static_cast<long long>(canvas.keptColumns()) - width, 0LL);
            item.keepColumns(
                static_cast<int>(std::min(room, static_cast<long long>(item.keptColumns()))));
        }
        layoutVar(sequence->items[i], item, false);
        width += item.width();
        height = std::max(height, item.height());
    }
    if (itemCanvases.size() > 0) {
        // The first item's cells are taken over instead of copied, which is why the loop below
        // blits only from the second item on.
        canvas.resizeTakingCells(clampExtent(width), height, itemCanvases[0],
                                 centre(height, itemCanvases[0].height()));
    } else {
        canvas.resize(clampExtent(width), height);
    }
    long long x = 0;
    for (std::size_t i = 0; i < itemCanvases.size(); ++i) {
        pollInterrupt();
        const Canvas& item = itemCanvases[i];
        if (i > 0) {
            canvas.blit(clampExtent(x), centre(height, item.height()), item);
        }
        // This also reads the first item's width after its cells were taken, so that width must
        // outlast the taking. Items 1 and 3 wide put the comma in column 1 and the second item in
        // column 3.
        x += item.width();
        if (i + 1 < itemCanvases.size()) {
            canvas.putText(clampExtent(x), centre(height, 1), ",");
            x += 2;
        }
    }
    bracketCanvas(canvas);
}

// A fraction is drawn as one, its sign in front on the line's row; any other exact number is
// its text.
void layoutExact(Exact* exact, Canvas& canvas) {
    // Digits are grouped before the split, so the widths below already include the blanks.
    const std::string shownText = shownDigits(exact->text.view());
    std::string_view text = shownText;
    std::size_t slash = text.find('/');
    if (exact->complex || slash == std::string_view::npos) {
        canvas.setText(text);
        return;
    }
    const bool negative = text[0] == '-';
    std::string_view numerator = text.substr(negative ? 1 : 0, slash - (negative ? 1 : 0));
    std::string_view denominator = text.substr(slash + 1);
    const int sign = negative ? 2 : 0;
    const int width = static_cast<int>(std::max(numerator.size(), denominator.size()));
    // "-1/12" gives width 2 and sign 2, hence 4 columns by 3 rows: the minus in column 0, the line
    // in columns 2 and 3.
    canvas.resize(clampExtent(static_cast<long long>(width) + sign), 3);
    if (negative) {
        canvas.putText(0, 1, "-");
    }
    canvas.putText(sign + centre(width, static_cast<int>(numerator.size())), 0, numerator);
    canvas.drawLine(sign, 1, 1, 0, width);
    canvas.putText(sign + centre(width, static_cast<int>(denominator.size())), 2, denominator);
}
// How many formulas enclose the value being drawn.
int formulaDepth = 0;

// Picks the drawing by the value's kind. Lists and plain references call layoutVar without force,
// so a named part appears as its name.
void layoutValue(Value* value, Canvas& canvas) {
    switch (value->kind) {
    case ValueKind::string:
        canvas.setText(cast<String>(value)->text.str());
        return;
    case ValueKind::real: {
        // Through asString, which makes one hidden String per drawing, whatever the digits.
        String* text = value->asString();
        // Chosen digits round values and the fractions of formulas; the whole numbers of a
        // formula (exponents, bases, coefficients) are part of what it is.
        const double x = cast<Real>(value)->number;
        // Zero significant digits means none were chosen. With some chosen, a 2 standing alone
        // goes through formatShown, while the 2 of x^2 keeps its own text.
        const bool rounded = significantDigits > 0 && !(formulaDepth > 0 && isExactWhole(x));
        const std::string shown = rounded ? formatShown(x) : text->text.str();
        canvas.setText(groupDigits != 0 ? groupedDigits(shown) : shown);
        return;
    }
    case ValueKind::list:
    case ValueKind::vec:
        layoutSequence(cast<Container>(value), canvas);
        return;
    case ValueKind::exp: {
        auto* node = cast<Exp>(value);
        // Counts this formula until the scope ends, on each return below and when an exception
        // passes through, so the depth stays balanced.
        InFormula inFormula;
        if (node->function == nullptr) {
            if (node->argument == nullptr) {
                canvas.setText("?");
                return;
            }
            layoutVar(node->argument, canvas, false);
            return;
        }
        findRenderer(node->function->name.str())(node, canvas);
        return;
    }
    case ValueKind::exact:
        layoutExact(cast<Exact>(value), canvas);
        return;
    case ValueKind::plot: {
        // Inside another picture a plot stands for the call that made it.
        Text call;
        value->toText(call);
        canvas.setText(call.str());
        return;
    }
    }
    canvas.setText("?");
}

} // namespace

InFormula::InFormula() {
    ++formulaDepth;
}

InFormula::~InFormula() {
    --formulaDepth;
}

void layoutVar(Var* var, Canvas& canvas, bool force) {
    DepthGuard guard;
    // The pictures of the parts keep the columns this one keeps.
    KeptColumnsScope kept(canvas);
    if (std::string_view(var->name.str()) == "about") {
        renderAbout(canvas);
        return;
    }
    // Stopping at names also ends self-reference: for x = x drawn with force, the outer x shows
    // its value and the inner one is just "x".
    if (var->isNamed() && !force) {
        canvas.setText(var->name.str());
        return;
    }
    if (!var->value) {
        canvas.setText("?");
        return;
    }
    layoutValue(var->value.get(), canvas);
}

void bracketCanvas(Canvas& canvas) {
    int width = canvas.width();
    int height = canvas.height();
    // The last column of a picture that has grown by two columns on each side: a width of 6
    // becomes 10, with the right bracket in column 9.
    int right = clampExtent(static_cast<long long>(width) + 3);
    canvas.widen(2, 2);
    if (height == 1) {
        canvas.put(0, 0, '[');
        canvas.put(right, 0, ']');
    } else {
        canvas.drawLine(0, 0, 0, 1, height);
        canvas.drawLine(right, 0, 0, 1, height);
        // The corners go on after the lines because they replace the lines' end cells.
        canvas.put(0, 0, cornerChar(false, true, true, false));
        canvas.put(0, height - 1, cornerChar(true, false, true, false));
        canvas.put(right, 0, cornerChar(false, true, false, true));
        canvas.put(right, height - 1, cornerChar(true, false, false, true));
    }
}

// The parent must have a function, since its precedence is read without a check. Equal precedence
// answers false here, and bindsAsTightly covers that case.
bool needsBrackets(Exp* parent, Var* operand) {
    Value* value = operand != nullptr ? operand->value.get() : nullptr;
    auto* first = dynCast<Exp>(value);
    if (first == nullptr) {
        return false;
    }
    if (first->function != nullptr) {
        return parent->function->precedence > first->function->precedence;
    }
    // A plain reference node can lead back to itself through a named Var (x = x); no chain
    // without a cycle is longer than the table, so a longer walk has found a cycle.
    std::size_t steps = VarTable::instance().size() + 1;
    // Follows plain references until a function node decides; a chain that ends in another kind of
    // value, in an empty node or in a cycle needs no brackets.
    while (auto* node = dynCast<Exp>(value)) {
        if (node->function != nullptr) {
            return parent->function->precedence > node->function->precedence;
        }
        if (node->argument == nullptr || steps-- == 0) {
            return false;
        }
        value = node->argument->value.get();
    }
    return false;
}

Exp* bindsAsTightly(Exp* parent, Var* operand) {
    // The walk stops at names; a longer one than the table has found a cycle.
    std::size_t steps = VarTable::instance().size() + 1;
    // Unlike needsBrackets, this gives up at a named operand, since the reader sees only the name
    // and no operator.
    while (operand != nullptr && !operand->isNamed() && steps-- > 0) {
        auto* node = dynCast<Exp>(operand->value.get());
        if (node == nullptr || node->argument == nullptr) {
            return nullptr;
        }
        if (node->function == nullptr) {
            operand = node->argument;
            continue;
        }
        // Two or more arguments mark an operator with operands on both sides; a negation has a
        // single argument and so yields none.
        auto* list = dynCast<List>(node->argument->value.get());
        const bool operatorRow = list != nullptr && list->count() >= 2;
        return operatorRow && node->function->precedence == parent->function->precedence ? node
                                                                                         : nullptr;
    }
    return nullptr;
}

void renderAbout(Canvas& canvas) {
    constexpr int kWidth = 31;
    constexpr int kHeight = 5;
    canvas.reshape(kWidth, kHeight);
    canvas.putText(0, 0, std::string("Velmora ") + kVersion);
    canvas.putText(5, 2, "Symbolic calculator");
    canvas.putText(5, 4, "Free software, GPL-3.0+");
}

std::string typeLabel(Var* var) {
    Text type("type");
    // A Var without a value keeps the word "type", giving the label "  [type] " of 9 characters.
    if (var->value) {
        var->value->typeName(type);
    }
    std::string label = "  [";
    label += type.str();
    label += "] ";
    return label;
}

void addTypeLabel(Canvas& canvas, Var* var) {
    const std::string label = typeLabel(var);
    // The old width is read before the reshape because it is the label's first column: a picture
    // 10 wide with a 9-character label becomes 19 wide, with the label starting in column 10.
    int width = canvas.width();
    int height = canvas.height();
    canvas.reshape(
        clampExtent(static_cast<long long>(width) + static_cast<long long>(label.size())), height);
    canvas.putText(width, typeLabelRow(height), label);
}

} // namespace velmora
