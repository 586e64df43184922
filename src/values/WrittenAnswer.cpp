#include "values/WrittenAnswer.h"

#include <utility>

namespace velmora::written_answer {

namespace {

Var* expectedArgument = nullptr;
std::optional<std::string> given;

} // namespace

Expecting::Expecting(Var* argument) {
    expectedArgument = argument;
    given.reset();
}

Expecting::~Expecting() {
    expectedArgument = nullptr;
    given.reset();
}

bool expected(Var* argument) {
    return argument != nullptr && argument == expectedArgument;
}

void give(std::string text) {
    given = std::move(text);
    // One call only: a second evaluation of the same node answers with its formula.
    expectedArgument = nullptr;
}

std::optional<std::string> take() {
    std::optional<std::string> out = std::move(given);
    given.reset();
    return out;
}

} // namespace velmora::written_answer
