#pragma once

#include "values/Forward.h"
#include "values/Pool.h"

#include <cstddef>

namespace velmora {

// The one polymorphic interface of the value model. The order of the operations is fixed;
// every kind overrides only those it changes.
class Value {
    static constexpr std::size_t kSmallValue = 48;
    static constexpr std::size_t kLargeValue = 64;

public:
    explicit Value(ValueKind k) : kind(k) {}
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    // A line makes and frees a few dozen values: the small ones recycle their memory. Lists,
    // Vecs and Exps fit the smaller block, Strings the larger one.
    static void* operator new(std::size_t size) {
        if (size <= kSmallValue) {
            return Pool<kSmallValue>::allocate();
        }
        return size <= kLargeValue ? Pool<kLargeValue>::allocate() : ::operator new(size);
    }
    static void operator delete(void* p, std::size_t size) {
        if (size <= kSmallValue) {
            Pool<kSmallValue>::release(p);
        } else if (size <= kLargeValue) {
            Pool<kLargeValue>::release(p);
        } else {
            ::operator delete(p);
        }
    }

    virtual Value* evaluate();
    virtual Real* asReal();
    virtual String* asString();
    virtual List* asList();
    // May return none for a String whose text builds no expression.
    virtual Exp* asExp();
    virtual Vec* asVec();
    virtual void copyInto(Var* target);
    virtual void toText(Text& out);
    // Marks every directly referenced Var not yet marked and pushes it on the stack.
    virtual void mark(MarkStack& stack);
    virtual bool isConstant();
    virtual int compare(Var* other);
    virtual void replaceVar(Var* oldVar, Var* newVar);
    virtual void typeName(Text& out);
    virtual bool matchPattern(PatternNode* node);
    virtual void mapVars(MapCallback callback, int mapFlags);
    virtual ~Value() = default;

    ValueKind kind;
    Var* owner = nullptr;
};

// Whether a value of the kind is a T: one kind for each concrete class, more for a shared base.
template <typename T> constexpr bool holdsKind(ValueKind kind) {
    if constexpr (requires { T::kKind; }) {
        return kind == T::kKind;
    } else {
        return T::holdsKind(kind);
    }
}

// Stops the program: a cast named a class the value (of kind found) is not.
[[noreturn]] void failedCast(const char* wanted, ValueKind found);

template <typename T> bool isa(const Value* v) {
    return v != nullptr && holdsKind<T>(v->kind);
}
// For a value known to be a T; the checked build stops on one that is not.
template <typename T> T* cast(Value* v) {
#ifdef VELMORA_CHECKED_CASTS
    if (v != nullptr && !holdsKind<T>(v->kind)) {
        failedCast(__PRETTY_FUNCTION__, v->kind);
    }
#endif
    return static_cast<T*>(v);
}
template <typename T> T* dynCast(Value* v) {
    return isa<T>(v) ? static_cast<T*>(v) : nullptr;
}

} // namespace velmora
