/*
 * The text kind of value. It keeps no compiled form: conversions work from the text as it stands
 * at the call, and only asString returns the object itself.
 */
#pragma once

#include "text/Text.h"
#include "values/Value.h"

namespace velmora {

class String : public Value {
public:
    static constexpr ValueKind kKind = ValueKind::string;
    String() : Value(kKind) {}

    // Compiles the text afresh on every evaluation.
    Value* evaluate() override;
    Real* asReal() override;
    String* asString() override { return this; }
    List* asList() override;
    Exp* asExp() override;
    void copyInto(Var* target) override;
    void toText(Text& out) override;
    int compare(Var* other) override;
    void typeName(Text& out) override;
    bool matchPattern(PatternNode* node) override;

    Text text;

private:
    // Never returns null: it throws where asExp gives none.
    Exp* buildOrFail();
};

} // namespace velmora
