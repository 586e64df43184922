#include "values/Literal.h"

#include "text/NumberText.h"
#include "values/Real.h"

#include <unordered_map>

namespace velmora {

namespace {

struct Typed {
    double number;
    std::string text;
};

// Never destroyed: Reals are released after every static, at the very end of the run.
std::unordered_map<const Real*, Typed>& literals() {
    static auto* table = new std::unordered_map<const Real*, Typed>();
    return *table;
}

} // namespace

void rememberLiteral(const Real* real, const std::string& text) {
    // Up to 15 digits every double reads back as the decimal typed.
    if (significantDigitCount(text) > 15) {
        literals()[real] = Typed{real->number, text};
    }
}

std::optional<std::string> typedLiteral(const Real* real) {
    auto& table = literals();
    if (table.empty()) {
        return std::nullopt;
    }
    auto found = table.find(real);
    // A Real given another number since is no longer the literal.
    if (found == table.end() || found->second.number != real->number) {
        return std::nullopt;
    }
    return found->second.text;
}

void forgetLiteral(const Real* real) {
    auto& table = literals();
    if (!table.empty()) {
        table.erase(real);
    }
}

} // namespace velmora
