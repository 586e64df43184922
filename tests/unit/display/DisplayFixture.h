/*
 * Turns command lines, or nodes put together by hand, into trees of Vars and lays them out as rows
 * of text that tests compare. The builders return a Var, so one result can serve as the argument
 * or list item of the next. Each test starts from a reset session.
 */
#pragma once

#include "PictureSupport.h"
#include "compiler/FunctionRegistry.h"
#include "display/Canvas.h"
#include "display/Layout.h"
#include "shell/Dialogue.h"
#include "values/Container.h"
#include "values/Exp.h"
#include "values/Real.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace velmora::test {

// Builds pictures of lines and of hand-made nodes over a started system.
class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override { resetSession(); }

    static Var* lineExpression(const char* line) {
        String* text = newHiddenString();
        text->text.assign(line);
        Exp* expression = text->asExp();
        // A failed check doesn't stop the test, so the string's own Var is returned in place of
        // null.
        EXPECT_NE(expression, nullptr) << line;
        return expression != nullptr ? expression->owner : text->owner;
    }

    // The operator node of a line, below the reference node that stands for its result.
    static Var* operatorNode(const char* line) {
        Var* v = lineExpression(line);
        // Steps down only through nodes with an argument but no function: "a + b" ends at the node
        // holding +. References forming a cycle would loop forever.
        while (auto* exp = dynCast<Exp>(v->value.get())) {
            if (exp->function != nullptr || exp->argument == nullptr) {
                break;
            }
            v = exp->argument;
        }
        return v;
    }

    static Var* node(const char* functionName, Var* argument) {
        FunctionEntry* entry = findFunction(functionName);
        // With an unknown name the test continues, and the null entry makes a plain reference to
        // the argument.
        EXPECT_NE(entry, nullptr) << functionName;
        return node(entry, argument);
    }

    static Var* node(FunctionEntry* entry, Var* argument) {
        Exp* exp = newHiddenExp();
        exp->function = entry;
        exp->argument = argument;
        return exp->owner;
    }

    static Var* listOf(std::initializer_list<Var*> items) {
        List* list = newHiddenList();
        for (Var* item : items) {
            list->append(item);
        }
        return list->owner;
    }

    static Var* symbol(const char* name) {
        Var* v = findVar(name);
        return v != nullptr ? v : newNamedVar(name);
    }

    // With x holding 5, force gives "5" and no force gives "x".
    static std::vector<std::string> drawn(Var* var, bool force = true) {
        Canvas canvas;
        layoutVar(var, canvas, force);
        return rowsOf(canvas);
    }
};

} // namespace velmora::test
