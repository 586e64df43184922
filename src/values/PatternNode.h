#pragma once

#include "values/Forward.h"

#include <memory>
#include <vector>

namespace velmora {

enum class PatternKind { exact = 1, sameKind = 2, any = 3, anyFunction = 4 };

// One node of a compiled rule pattern. The sample Var (a named "__RULE" variable) states the
// required kind and content; binding is the Var matched last.
struct PatternNode {
    PatternKind kind = PatternKind::any;
    Var* sample = nullptr;
    Var* binding = nullptr;
    std::vector<std::unique_ptr<PatternNode>> children;
};

} // namespace velmora
