#pragma once

#include "values/Value.h"

namespace velmora {

// An unevaluated application of a registered function to an argument Var; without a function
// it is a plain reference to its argument.
class Exp : public Value {
public:
    static constexpr ValueKind kKind = ValueKind::exp;
    Exp() : Value(kKind) {}

    Value* evaluate() override;
    Real* asReal() override;
    String* asString() override;
    List* asList() override;
    Exp* asExp() override { return this; }
    Vec* asVec() override;
    void copyInto(Var* target) override;
    void toText(Text& out) override;
    void mark(MarkStack& stack) override;
    bool isConstant() override;
    int compare(Var* other) override;
    void replaceVar(Var* oldVar, Var* newVar) override;
    void typeName(Text& out) override;
    bool matchPattern(PatternNode* node) override;
    void mapVars(MapCallback callback, int mapFlags) override;

    Var* argument = nullptr;
    FunctionEntry* function = nullptr;
};

} // namespace velmora
