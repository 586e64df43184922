#pragma once

#include "values/Forward.h"

namespace velmora {

// The one polymorphic interface of the value model. The order of the operations is fixed;
// every kind overrides only those it changes.
class Value {
public:
    explicit Value(ValueKind k) : kind(k) {}
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;

    virtual Value* evaluate();
    virtual Real* asReal();
    virtual String* asString();
    virtual List* asList();
    // May return none for a String whose text builds no expression.
    virtual Exp* asExp();
    virtual Vec* asVec();
    virtual void copyInto(Var* target);
    virtual void toText(Text& out);
    // Sets `marked` on every directly referenced Var not yet marked and pushes it on the stack.
    virtual void mark(MarkStack& stack);
    virtual bool isConstant();
    virtual int compare(Var* other);
    virtual void replaceVar(Var* oldVar, Var* newVar);
    virtual void typeName(Text& out);
    virtual bool matchPattern(PatternNode* node);
    virtual void mapVars(MapCallback callback, int mapFlags);
    virtual ~Value();

    ValueKind kind;
    Var* owner = nullptr;
};

template <typename T> bool isa(const Value* v) { return v != nullptr && v->kind == T::kKind; }
template <typename T> T* cast(Value* v) { return static_cast<T*>(v); }
template <typename T> T* dynCast(Value* v) { return isa<T>(v) ? static_cast<T*>(v) : nullptr; }

} // namespace velmora
