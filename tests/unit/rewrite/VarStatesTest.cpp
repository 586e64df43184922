/*
 * Checks a table of integer states keyed by Var, with 1000 hidden Vars to make it grow. find reads
 * a state without entering the Var, slot enters it and returns a reference to write through, and
 * insert and contains use the same entries as a set.
 */
#include "rewrite/VarStates.h"

#include "RewriteSupport.h"
#include "values/VarTable.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace velmora {
namespace {

using rewrite_test::RewriteTest;

class VarStatesTest : public RewriteTest {};

// States survive every growth of the table, and a Var never entered stays unset.
TEST_F(VarStatesTest, StatesSurviveGrowth) {
    std::vector<Var*> vars;
    for (int i = 0; i < 1000; ++i) {
        vars.push_back(newHiddenVar());
    }
    VarStates states;
    EXPECT_EQ(states.find(vars[0]), VarStates::kUnset);
    for (std::size_t i = 0; i < vars.size(); i += 2) {
        EXPECT_EQ(states.slot(vars[i]), VarStates::kUnset);
        states.slot(vars[i]) = static_cast<std::int32_t>(i);
    }
    for (std::size_t i = 0; i < vars.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(states.find(vars[i]),
                  i % 2 == 0 ? static_cast<std::int32_t>(i) : VarStates::kUnset);
    }
    // Only find has touched vars[1], so it is still new here; vars[2] was entered through slot and
    // counts as present.
    EXPECT_TRUE(states.insert(vars[1]));
    EXPECT_FALSE(states.insert(vars[1]));
    EXPECT_FALSE(states.insert(vars[2]));
    EXPECT_TRUE(states.contains(vars[1]));
    EXPECT_FALSE(states.contains(vars[3]));
}

} // namespace
} // namespace velmora
