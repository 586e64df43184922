#pragma once

#include "values/Value.h"

#include <cstddef>
#include <vector>

namespace velmora {

// The shared implementation of List and Vec: an ordered sequence of Var references (never
// owned). Code that evaluates while walking the items must index afresh after each call, since
// evaluation may change the sequence.
class Container : public Value {
public:
    String* asString() override;
    void copyInto(Var* target) override;
    void toText(Text& out) override;
    void mark(MarkStack& stack) override;
    bool isConstant() override;
    int compare(Var* other) override;
    void replaceVar(Var* oldVar, Var* newVar) override;
    bool matchPattern(PatternNode* node) override;
    void mapVars(MapCallback callback, int mapFlags) override;

    void removeItem(Var* v);
    void clear() { items.clear(); }
    // Throws "Out of bounds" for an index below 0 or not below count().
    Var* at(long long index) {
        if (index < 0 || index >= count()) [[unlikely]] {
            throwOutOfBounds();
        }
        return items[static_cast<std::size_t>(index)];
    }
    // Splices the items of a value of this container's kind; appends any other Var itself.
    void appendAll(Var* v);
    void append(Var* v) { items.push_back(v); }
    void prepend(Var* v) { items.insert(items.begin(), v); }
    int count() const { return static_cast<int>(items.size()); }

    std::vector<Var*> items;

    static constexpr bool holdsKind(ValueKind k) {
        return k == ValueKind::list || k == ValueKind::vec;
    }

protected:
    explicit Container(ValueKind k) : Value(k) {}

private:
    [[noreturn]] void throwOutOfBounds();
};

class List : public Container {
public:
    static constexpr ValueKind kKind = ValueKind::list;
    List() : Container(kKind) {}

    Real* asReal() override;
    List* asList() override { return this; }
    Vec* asVec() override;
    void typeName(Text& out) override;
};

class Vec : public Container {
public:
    static constexpr ValueKind kKind = ValueKind::vec;
    Vec() : Container(kKind) {}

    Vec* asVec() override { return this; }
    void typeName(Text& out) override;
};

inline bool isContainer(const Value* v) {
    return isa<List>(v) || isa<Vec>(v);
}

} // namespace velmora
