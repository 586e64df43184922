#pragma once

#include "values/Value.h"

namespace velmora {

class Real : public Value {
public:
    static constexpr ValueKind kKind = ValueKind::real;
    Real() : Value(kKind) {}
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size);

    Value* evaluate() override { return this; }
    Real* asReal() override { return this; }
    String* asString() override;
    void copyInto(Var* target) override;
    void toText(Text& out) override;
    int compare(Var* other) override;
    void typeName(Text& out) override;
    bool matchPattern(PatternNode* node) override;

    double number = 0.0;
};

// The number of v's value, brought to a Real (which may evaluate it).
double realOf(Var* v);

} // namespace velmora
