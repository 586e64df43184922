#include "values/NameIndex.h"

#include "values/Var.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace velmora {
namespace {

// Adds and removals in a random order, names shared by several Vars included, checked after
// every step against the rule the index keeps: a name answers with the first Var it was given
// that is still there.
TEST(NameIndexTest, AgreesWithFirstGivenThroughGrowthAndRemovals) {
    constexpr int kNames = 3000;
    std::vector<std::unique_ptr<Var>> vars;
    for (int i = 0; i < 2 * kNames; ++i) {
        vars.push_back(std::make_unique<Var>("v" + std::to_string(i % kNames)));
    }
    NameIndex index;
    std::map<std::string, const Var*> expected;
    std::mt19937 random(7);
    std::vector<bool> added(vars.size(), false);
    for (int step = 0; step < 20000; ++step) {
        const std::size_t k = random() % vars.size();
        Var* v = vars[k].get();
        const std::string name = v->name.str();
        if (!added[k]) {
            index.add(v);
            added[k] = true;
            expected.try_emplace(name, v);
        } else {
            const auto holder = expected.find(name);
            const bool holds = holder != expected.end() && holder->second == v;
            ASSERT_EQ(index.remove(v), holds) << name;
            if (holds) {
                expected.erase(holder);
            }
            added[k] = false;
        }
        const std::string probe = "v" + std::to_string(random() % (kNames + 50));
        const auto want = expected.find(probe);
        ASSERT_EQ(index.find(probe), want == expected.end() ? nullptr : want->second) << probe;
    }
    EXPECT_EQ(index.size(), expected.size());
    for (const auto& [name, v] : expected) {
        EXPECT_EQ(index.find(name), v) << name;
    }
    EXPECT_EQ(index.find(""), nullptr);
}

} // namespace
} // namespace velmora
