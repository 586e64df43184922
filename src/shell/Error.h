#pragma once

#include "text/Text.h"
#include "values/Forward.h"

#include <string>
#include <vector>

namespace velmora {

namespace ErrorCode {
inline constexpr int incorrectType = 1;
inline constexpr int notANumber = 2;
inline constexpr int custom = 3; // the message says what failed
inline constexpr int incorrectArguments = 4;
inline constexpr int functionError = 5;
inline constexpr int dividedByZero = 6;
inline constexpr int vectorSize = 7;
} // namespace ErrorCode

// The one failure record, thrown by value and caught only by the line driver. It does not own
// the value or the handler it names.
struct Error {
    Error(int c, const char* msg, Value* v) : code(c), message(msg), value(v) {}
    Error(int c, std::string msg, Value* v) : code(c), message(std::move(msg)), value(v) {}
    Error(int c, Value* v) : code(c), value(v) {}
    Error(int c, Handler h, Value* v) : code(c), value(v), handler(h) {}

    int code;
    Text message;
    Value* value = nullptr;
    Handler handler = nullptr;
};

// The report line of an error, as it appears in the log.
std::string reportLine(const Error& err);
// Repairs the table, appends the report line to the log, then collects.
void reportError(Error err);
// Gives every Var without a value a Real 0 and clears every pending name.
void repairVars();
// Prints "Errors:" and every logged line, oldest first.
void printErrorLog();
const std::vector<std::string>& errorLog();

} // namespace velmora
