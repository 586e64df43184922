#include "values/VarTable.h"

#include "shell/Dialogue.h"
#include "shell/ErrorLog.h"
#include "values/Container.h"
#include "values/Exp.h"
#include "values/Real.h"
#include "values/String.h"
#include "values/Var.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmora {
namespace {

class VarTableTest : public ::testing::Test {
protected:
    void SetUp() override { resetSession(); }

    static VarTable& table() { return VarTable::instance(); }

    // What findVar must answer: the first Var in table order by name; the empty text has
    // always found the first Var.
    static Var* scan(const char* text) {
        if (*text == '\0') {
            return table().head();
        }
        for (Var* v = table().head(); v != nullptr; v = VarTable::next(v)) {
            if (v->name.equals(text)) {
                return v;
            }
        }
        return nullptr;
    }

    static Var* named(const char* name) {
        Var* v = findVar(name);
        return v != nullptr ? v : newNamedVar(name);
    }
};

TEST_F(VarTableTest, StartUpConstants) {
    Var* first = table().head();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name.str(), "ans");
    Var* pi = VarTable::next(first);
    Var* e = VarTable::next(pi);
    EXPECT_EQ(pi->name.str(), "pi");
    EXPECT_EQ(e->name.str(), "E");
    EXPECT_EQ(cast<Real>(pi->value.get())->number, 3.141592653589793);
    EXPECT_EQ(cast<Real>(e->value.get())->number, 2.718281828459045);
    EXPECT_TRUE(first->isNamed() && pi->isNamed() && e->isNamed());
    EXPECT_EQ(findVar("pi"), pi);
    EXPECT_EQ(findVar("neverusedname"), nullptr);
    // Outside a build every pending name is empty: the empty text finds the first Var.
    EXPECT_EQ(findVar(""), first);
}

TEST_F(VarTableTest, HiddenVarsAreNumberedOverTheRun) {
    std::uint64_t before = table().hiddenCount();
    Var* h = newHiddenVar();
    EXPECT_EQ(h->name.str(), "__H" + std::to_string(before + 1));
    EXPECT_FALSE(h->isNamed());
    ASSERT_TRUE(isa<Real>(h->value.get()));
    EXPECT_EQ(findVar(h->name), h);
    collectGarbage();
    EXPECT_EQ(findVar(("__H" + std::to_string(before + 1)).c_str()), nullptr);
    // Numbers are never reused after a collection.
    Var* next = newHiddenVar();
    EXPECT_EQ(next->name.str(), "__H" + std::to_string(before + 2));
    EXPECT_EQ(table().hiddenCount(), before + 2);

    String* s = newHiddenString();
    EXPECT_EQ(s->text.str(), "");
    EXPECT_EQ(table().hiddenCount(), before + 3) << "one hidden Var per creation";
    EXPECT_EQ(newHiddenExp()->argument, nullptr);
    EXPECT_EQ(newHiddenList()->count(), 0);
    EXPECT_EQ(newHiddenVec()->count(), 0);
    EXPECT_EQ(newHiddenReal()->number, 0);
}

// The name counts on digit by digit: every carry, and the jumps of reclaimed scan samples and of
// a reset, must still give the number's own text.
TEST_F(VarTableTest, HiddenNamesAcrossCarriesAndJumps) {
    auto expectNextNames = [](int count) {
        for (int i = 0; i < count; ++i) {
            Var* h = newHiddenVar();
            ASSERT_EQ(h->name.str(), "__H" + std::to_string(table().hiddenCount()));
        }
    };
    expectNextNames(1100);
    table().countReclaimed(8998);
    expectNextNames(3);
    table().countReclaimed(std::uint64_t{99999999998} - table().hiddenCount());
    expectNextNames(2);
    resetSession();
    expectNextNames(2);
}

TEST_F(VarTableTest, CollectionAfterALine) {
    std::size_t size = table().size();
    std::uint64_t collected = table().collectedCount();
    std::uint64_t hidden = table().hiddenCount();
    String* line = newHiddenString();
    line->text.assign("1+2");
    line->asExp()->evaluate();
    std::uint64_t made = table().hiddenCount() - hidden;
    EXPECT_GT(made, 5u);
    collectGarbage();
    EXPECT_EQ(table().size(), size);
    EXPECT_EQ(table().collectedCount(), collected + made);
}

TEST_F(VarTableTest, ReachabilityAndCycles) {
    Var* holder = named("holderlist");
    auto* list = cast<List>(holder->setKind(ValueKind::list));
    Var* item = newRealVar(1);
    Exp* deep = newHiddenExp();
    deep->argument = newRealVar(2);
    list->append(item);
    list->append(deep->owner);
    // A list that holds its own named Var.
    list->append(holder);
    std::string itemName = item->name.str();
    std::string deepName = deep->argument->name.str();
    Var* garbage = newRealVar(3);
    std::string garbageName = garbage->name.str();
    collectGarbage();
    EXPECT_EQ(findVar(itemName.c_str()), item);
    EXPECT_EQ(findVar(deepName.c_str()), deep->argument);
    EXPECT_EQ(findVar(garbageName.c_str()), nullptr);

    // A hidden cycle is marked once; unreachable, it goes as a whole.
    List* ring = newHiddenList();
    List* other = newHiddenList();
    ring->append(other->owner);
    other->append(ring->owner);
    list->append(ring->owner);
    collectGarbage();
    EXPECT_EQ(findVar(ring->owner->name), ring->owner);

    holder->setKind(ValueKind::real);
    collectGarbage();
    EXPECT_EQ(findVar(itemName.c_str()), nullptr);
    EXPECT_EQ(findVar(deepName.c_str()), nullptr);
    EXPECT_EQ(findVar(holder->name), holder) << "named Vars are roots";
}

TEST_F(VarTableTest, RepairGivesValues) {
    Var* h = newHiddenVar();
    h->value.reset();
    repairVars();
    ASSERT_TRUE(isa<Real>(h->value.get()));
    EXPECT_EQ(cast<Real>(h->value.get())->number, 0);
}

// The indexes must give exactly what a scan in table order gives, for every kind of key.
TEST_F(VarTableTest, FindVarAgreesWithATableScan) {
    Var* dupFirst = newNamedVar("__DUPNAME");
    Var* dupSecond = newNamedVar("__DUPNAME");
    Var* h1 = newHiddenVar();
    Var* h2 = newHiddenVar();
    Var* h3 = newHiddenVar();
    // A named Var that bears a later hidden Var's name.
    Var* h4 = newHiddenVar();
    Var* impostor = newNamedVar(h4->name.c_str());
    Var* lowerCase = newNamedVar("__h1");
    Var* emptyName = newNamedVar("");

    std::vector<std::string> keys = {"__DUPNAME",    "__h0",         "__h1",         "__h2",
                                     "__h3",         "__h4",         h1->name.str(), h2->name.str(),
                                     h3->name.str(), h4->name.str(), "__H0",         "__H",
                                     "__H01",        "ans",          "pi",           "",
                                     "nosuchname",   "__RULE"};
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        EXPECT_EQ(findVar(key.c_str()), scan(key.c_str()));
    }
    EXPECT_EQ(findVar("__DUPNAME"), dupFirst);
    EXPECT_EQ(findVar("__h1"), lowerCase);
    EXPECT_EQ(findVar(h4->name), h4);
    EXPECT_NE(impostor, h4);
    EXPECT_EQ(findVar(""), table().head());

    // Named Vars stay for the run; these must not outlive the test, so they lose the flag and
    // are swept, which must leave the indexes answering as the scan does.
    for (Var* v : {dupFirst, dupSecond, impostor, lowerCase, emptyName}) {
        v->flags = hidden;
    }
    collectGarbage();
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        EXPECT_EQ(findVar(key.c_str()), scan(key.c_str()));
    }
    EXPECT_EQ(findVar("__DUPNAME"), nullptr);
}

} // namespace
} // namespace velmora
