#include "rewrite/VarMap.h"

#include "RewriteSupport.h"
#include "values/VarTable.h"

#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace velmora {
namespace {

using rewrite_test::RewriteTest;

class VarMapTest : public RewriteTest {};

std::vector<Var*> hiddenVars(int count) {
    std::vector<Var*> vars;
    for (int i = 0; i < count; ++i) {
        vars.push_back(newHiddenVar());
    }
    return vars;
}

// States survive every growth of the table, and a Var never entered stays unset: a state is
// written through the entry insert returns, and a second insert keeps it.
TEST_F(VarMapTest, StatesSurviveGrowth) {
    constexpr std::int32_t kUnset = -1;
    const std::vector<Var*> vars = hiddenVars(1000);
    VarMap<std::int32_t> states;
    EXPECT_EQ(states.find(vars[0]), nullptr);
    EXPECT_FALSE(states.contains(vars[0]));
    for (std::size_t i = 0; i < vars.size(); i += 2) {
        const auto [state, made] = states.insert(vars[i], kUnset);
        EXPECT_TRUE(made);
        EXPECT_EQ(*state, kUnset);
        *state = static_cast<std::int32_t>(i);
    }
    for (std::size_t i = 0; i < vars.size(); i += 2) {
        const auto [state, made] = states.insert(vars[i], kUnset);
        EXPECT_FALSE(made);
        EXPECT_EQ(*state, static_cast<std::int32_t>(i));
    }
    EXPECT_EQ(states.size(), vars.size() / 2);
    for (std::size_t i = 0; i < vars.size(); ++i) {
        SCOPED_TRACE(i);
        const std::int32_t* state = states.find(vars[i]);
        if (i % 2 == 0) {
            ASSERT_NE(state, nullptr);
            EXPECT_EQ(*state, static_cast<std::int32_t>(i));
        } else {
            EXPECT_EQ(state, nullptr);
        }
        EXPECT_EQ(states.contains(vars[i]), i % 2 == 0);
    }
}

// As a set: the first insert enters, every later one reports the Var as seen.
TEST_F(VarMapTest, AsASetEachVarIsEnteredOnce) {
    const std::vector<Var*> vars = hiddenVars(100);
    VarSet seen;
    EXPECT_TRUE(seen.empty());
    for (int pass = 0; pass < 2; ++pass) {
        for (Var* v : vars) {
            EXPECT_EQ(seen.insert(v, true).second, pass == 0);
        }
    }
    EXPECT_EQ(seen.size(), vars.size());
    EXPECT_FALSE(seen.empty());
    EXPECT_FALSE(seen.contains(newHiddenVar()));
}

// Entries changed through find are kept, and forEach visits every entry once, with its value.
TEST_F(VarMapTest, ForEachVisitsEveryEntryWithItsValue) {
    struct Entry {
        std::size_t index = 0;
        bool taken = false;
    };
    const std::vector<Var*> vars = hiddenVars(300);
    VarMap<Entry> entries;
    for (std::size_t i = 0; i < vars.size(); ++i) {
        entries.insert(vars[i], Entry{i, false});
    }
    for (std::size_t i = 0; i < vars.size(); i += 3) {
        entries.find(vars[i])->taken = true;
    }
    std::vector<int> visits(vars.size(), 0);
    entries.forEach([&](Var* key, Entry& entry) {
        ASSERT_LT(entry.index, vars.size());
        EXPECT_EQ(key, vars[entry.index]);
        EXPECT_EQ(entry.taken, entry.index % 3 == 0);
        ++visits[entry.index];
    });
    EXPECT_EQ(visits, std::vector<int>(vars.size(), 1));
    VarMap<Entry> none;
    none.forEach([](Var*, Entry&) { ADD_FAILURE() << "an empty table has no entry"; });
}

} // namespace
} // namespace velmora
