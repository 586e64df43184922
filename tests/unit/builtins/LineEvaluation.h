#pragma once

#include "shell/ErrorLog.h"
#include "text/Text.h"
#include "values/Exp.h"
#include "values/Real.h"
#include "values/String.h"
#include "values/Var.h"
#include "values/VarTable.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <regex>
#include <string>

// Helpers of the builtins tests: lines built and evaluated as the line driver does it, and
// their results and errors as comparable text.
namespace velmora::linetest {

// Hidden Vars made so far: the base that relativeNames counts from.
inline std::uint64_t hiddens() {
    return VarTable::instance().hiddenCount();
}

// Builds one line as the line driver does; immediate "eval" nodes are evaluated here.
inline Exp* buildLine(const char* line) {
    String* text = newHiddenString();
    text->text.assign(line);
    Exp* expression = text->asExp();
    if (expression == nullptr) {
        ADD_FAILURE() << "no expression for " << line;
    }
    return expression;
}

// Builds one line as the line driver does and evaluates it, without the pictures.
inline Value* evaluateLine(const char* line) {
    String* text = newHiddenString();
    text->text.assign(line);
    Exp* expression = text->asExp();
    if (expression == nullptr) {
        ADD_FAILURE() << "no expression for " << line;
        return text;
    }
    return expression->evaluate();
}

// The short name the fixtures of single results use for evaluateLine.
inline Value* evaluate(const char* line) {
    return evaluateLine(line);
}

// The number a line evaluates to; a result that is not a Real fails the test.
inline double number(const char* line) {
    Value* v = evaluate(line);
    EXPECT_TRUE(isa<Real>(v)) << line;
    return v->asReal()->number;
}

// Runs the lines in order, as typed at the prompt one after the other.
inline void run(std::initializer_list<const char*> lines) {
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        evaluateLine(line);
    }
}

// Type name and linear text, e.g. "vec ( 3, 6 )".
inline std::string describe(Value* v) {
    Text type;
    Text text;
    v->typeName(type);
    v->toText(text);
    return type.str() + " " + text.str();
}

// describe() of a named Var's value, or "none" when there is no such Var.
inline std::string describeVar(const char* name) {
    Var* v = findVar(name);
    return v == nullptr ? "none" : describe(v->value.get());
}

// Hidden names in a report line as "#k": the k-th hidden Var made since `base` (the line's
// own String is #1), so the rows pin where each value was created.
inline std::string relativeNames(const std::string& line, std::uint64_t base) {
    std::string out;
    std::regex hiddenName("__H([0-9]+)");
    auto begin = std::sregex_iterator(line.begin(), line.end(), hiddenName);
    std::size_t last = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        out += line.substr(last, static_cast<std::size_t>(it->position()) - last);
        out += "#" + std::to_string(std::stoull((*it)[1].str()) - base);
        last = static_cast<std::size_t>(it->position() + it->length());
    }
    return out + line.substr(last);
}

// The report line of the error the line raises, or "no error".
inline std::string errorOf(const char* line) {
    std::uint64_t base = hiddens();
    try {
        evaluateLine(line);
    } catch (const Error& err) {
        std::string report = relativeNames(reportLine(err), base);
        repairVars();
        return report;
    }
    return "no error";
}

// The error the line raises; a line that raises none fails the test.
inline Error failure(const char* line) {
    try {
        evaluate(line);
    } catch (const Error& err) {
        return err;
    }
    ADD_FAILURE() << line << " raised no error";
    return Error(ErrorCode::none, nullptr);
}

} // namespace velmora::linetest
