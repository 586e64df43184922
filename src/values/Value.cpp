#include "values/Value.h"

#include "base/Error.h"
#include "values/Container.h"
#include "values/Exp.h"
#include "values/Pool.h"
#include "values/VarTable.h"

#include <cstdio>
#include <cstdlib>

namespace velmora {

Value::~Value() = default;

namespace {
// Lists, Vecs and Exps fit the smaller block, Strings the larger one.
constexpr std::size_t kSmallValue = 48;
constexpr std::size_t kLargeValue = 64;
} // namespace

void* Value::operator new(std::size_t size) {
    if (size <= kSmallValue) {
        return Pool<kSmallValue>::allocate();
    }
    return size <= kLargeValue ? Pool<kLargeValue>::allocate() : ::operator new(size);
}

void Value::operator delete(void* p, std::size_t size) {
    if (size <= kSmallValue) {
        Pool<kSmallValue>::release(p);
    } else if (size <= kLargeValue) {
        Pool<kLargeValue>::release(p);
    } else {
        ::operator delete(p);
    }
}

void failedCast(const char* wanted, ValueKind found) {
    std::fprintf(stderr, "velmora: %s: the value is of kind %d\n", wanted, static_cast<int>(found));
    std::abort();
}

Value* Value::evaluate() {
    return this;
}

Real* Value::asReal() {
    throw Error(ErrorCode::incorrectType, this);
}

String* Value::asString() {
    throw Error(ErrorCode::incorrectType, this);
}

List* Value::asList() {
    List* list = newHiddenList();
    list->append(owner);
    return list;
}

Exp* Value::asExp() {
    Exp* e = newHiddenExp();
    e->argument = owner;
    return e;
}

Vec* Value::asVec() {
    Vec* vec = newHiddenVec();
    vec->append(owner);
    return vec;
}

void Value::copyInto(Var*) {
    throw Error(ErrorCode::incorrectType, this);
}

void Value::toText(Text&) {
    throw Error(ErrorCode::incorrectType, this);
}

void Value::mark(MarkStack&) {}

bool Value::isConstant() {
    return true;
}

int Value::compare(Var*) {
    throw Error(ErrorCode::incorrectType, this);
}

void Value::replaceVar(Var*, Var*) {}

void Value::typeName(Text& out) {
    out.assign("type");
}

bool Value::matchPattern(PatternNode*) {
    return false;
}

void Value::mapVars(MapCallback, int) {}

} // namespace velmora
