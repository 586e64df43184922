#pragma once

#include "rewrite/VarMap.h"
#include "values/Forward.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace velmora {

// Which parts reach no user variable and no text (a text is compiled when evaluated, so it may
// stand for the variable), worked out once per derivative: the expansion asks about every part
// it meets, and a fresh search each time would cost the square of a deep tree. Parts may be
// shared and may hold cycles, so a part is known once every part it reaches is: the search
// collects the parts not yet known, then spreads "reaches a name" backwards from the parts that
// hold one.
class ConstantParts {
public:
    // Whether the part reaches no user variable and no text; a missing part reaches none.
    bool isConstant(Var* root);

private:
    static constexpr std::int32_t kUnknown = -1;
    static constexpr std::int32_t kReaches = -2;
    static constexpr std::int32_t kConstant = -3;

    // A part's place in parts_ while a search runs, then kReaches or kConstant.
    VarMap<std::int32_t> states_;
    // The running search's scratch, kept for the next.
    std::vector<Var*> parts_;
    std::vector<std::pair<std::size_t, std::size_t>> edges_;
    std::vector<std::size_t> named_;
    std::vector<std::size_t> firstParent_;
    std::vector<std::size_t> next_;
    std::vector<std::size_t> parents_;
    std::vector<bool> reaches_;
};

} // namespace velmora
