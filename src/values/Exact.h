#pragma once

#include "text/Text.h"
#include "values/Value.h"

#include <memory>

namespace velmora {

// A number beyond a Real: an integer of any size, a fraction, a complex number with exact or
// chosen-digit parts, or a real with a chosen number of significant digits. Its text is the
// number as it is written and read back ("1/2", "-3", "2*i", "1+2*i", "3.1416"); the algebra
// adapter alone does arithmetic on it. `number` is the nearest double, for everything that
// needs a Real.
class Exact : public Value {
public:
    static constexpr ValueKind kKind = ValueKind::exact;
    Exact() : Value(kKind) {}

    Real* asReal() override;
    String* asString() override;
    void copyInto(Var* target) override;
    void toText(Text& out) override;
    int compare(Var* other) override;
    void typeName(Text& out) override;
    bool matchPattern(PatternNode* node) override;
    std::unique_ptr<Exact> duplicate() const;

    Text text{"0"};
    double number = 0.0;
    // Significant digits of an approximate number; 0 for an exact one.
    int digits = 0;
    // A number with an imaginary part has no Real.
    bool complex = false;
};

// A fresh hidden Var holding the number.
Var* newExactVar(const char* text, double number, int digits, bool complex);

} // namespace velmora
