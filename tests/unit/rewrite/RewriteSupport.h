#pragma once

#include "shell/Dialogue.h"
#include "text/Text.h"
#include "values/Exp.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace velmora::rewrite_test {

// The Var that a typed expression stands for, built as the line driver builds it, not
// evaluated: the argument of the line's plain reference node.
inline Var* parse(const char* text) {
    String* line = newHiddenString();
    line->text.assign(text);
    Exp* root = line->asExp();
    if (root == nullptr) {
        ADD_FAILURE() << "no expression for " << text;
        return line->owner;
    }
    return root->function == nullptr && root->argument != nullptr ? root->argument : root->owner;
}

// Linear text, with a named Var shown by its name: the structure of a rewritten tree.
inline std::string textOf(Var* v) {
    if (v == nullptr) {
        return "none";
    }
    if (v->isNamed()) {
        return v->name.str();
    }
    Text text;
    v->value->toText(text);
    return text.str();
}

inline std::uint64_t hiddens() {
    return VarTable::instance().hiddenCount();
}

class RewriteTest : public ::testing::Test {
protected:
    void SetUp() override { resetSession(); }
};

} // namespace velmora::rewrite_test
