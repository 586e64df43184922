#pragma once

#include "base/Catalogue.h"
#include "text/Text.h"

#include <string>

namespace velmora {

class Value;
struct Var;
using Handler = Var* (*)(Var*);

// The one failure record, thrown by value and caught only by the line driver. It does not own
// the value or the handler it names.
struct Error {
    Error(ErrorCode c, const char* msg, Value* v) : code(c), message(msg), value(v) {}
    Error(ErrorCode c, std::string msg, Value* v) : code(c), message(std::move(msg)), value(v) {}
    Error(ErrorCode c, Value* v) : code(c), value(v) {}
    Error(ErrorCode c, Handler h, Value* v) : code(c), value(v), handler(h) {}

    ErrorCode code;
    Text message;
    Value* value = nullptr;
    Handler handler = nullptr;
};

} // namespace velmora
