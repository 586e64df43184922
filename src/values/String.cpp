/*
 * Treats a string as source text: evaluating or converting it compiles the text and passes the
 * request on to the resulting expression. Text that is already a number skips the compiler on its
 * way to a Real.
 */
#include "values/String.h"

#include "base/Error.h"
#include "compiler/BuildExpression.h"
#include "text/NumberText.h"
#include "values/Container.h"
#include "values/DepthGuard.h"
#include "values/Exp.h"
#include "values/PatternNode.h"
#include "values/Real.h"
#include "values/Var.h"
#include "values/VarTable.h"

namespace velmora {

Exp* String::buildOrFail() {
    Exp* e = asExp();
    // The null that asExp may return becomes an Error carrying this value, so callers can use the
    // result unchecked.
    if (e == nullptr) {
        throw Error(ErrorCode::custom, kMsgEmptyExpression, this);
    }
    return e;
}

Value* String::evaluate() {
    DepthGuard guard;
    return buildOrFail()->evaluate();
}

Real* String::asReal() {
    if (isNumberText(text.c_str())) {
        Real* r = newHiddenReal();
        r->number = parseReal(text.c_str());
        return r;
    }
    // Evaluation may lead to further strings, so the guard is held for the whole chain.
    DepthGuard guard;
    return buildOrFail()->evaluate()->asReal();
}

List* String::asList() {
    DepthGuard guard;
    return buildOrFail()->evaluate()->asList();
}

Exp* String::asExp() {
    DepthGuard guard;
    return buildExpression(this);
}

void String::copyInto(Var* target) {
    if (target == owner) {
        return;
    }
    std::string copy = text.str();
    cast<String>(target->setKind(ValueKind::string))->text.assign(copy);
}

void String::toText(Text& out) {
    out.assign(text.str());
}

int String::compare(Var* other) {
    const std::string& mine = text.str();
    const std::string theirs = other->value->asString()->text.str();
    for (std::size_t i = 0;; ++i) {
        // Bytes compare as signed, so those from 0x80 up sort before ASCII. Past its end a text
        // reads as zero, which puts "ab" before "abc".
        auto a = static_cast<signed char>(i < mine.size() ? mine[i] : '\0');
        auto b = static_cast<signed char>(i < theirs.size() ? theirs[i] : '\0');
        if (a != b) {
            return a < b ? -1 : 1;
        }
        if (a == '\0') {
            return 0;
        }
    }
}

void String::typeName(Text& out) {
    out.assign("string");
}

bool String::matchPattern(PatternNode* node) {
    if (node->sample->value->asString()->text.equals(text)) {
        node->binding = owner;
        return true;
    }
    node->binding = nullptr;
    return false;
}

} // namespace velmora
