#pragma once

#include "values/Forward.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// A value kept apart from the variable table, so that it outlives the collections after a line
// without a Var of its own: a session that never reads it counts and numbers its Vars as it
// always did. Named Vars it refers to are kept as references; they are never collected.
class Snapshot {
public:
    // None when the value nests deeper, or holds more, than a snapshot keeps.
    static std::optional<Snapshot> take(Var* v);
    // The most parts a snapshot keeps: each Var of the value is one.
    static constexpr std::size_t kMostNodes = std::size_t{1} << 14;
    // A fresh hidden Var holding the value again.
    Var* rebuild() const;

    Snapshot(Snapshot&&) noexcept = default;
    Snapshot& operator=(Snapshot&&) noexcept = default;
    ~Snapshot();

private:
    struct Node {
        ValueKind kind = ValueKind::real;
        // A reference to a named Var, shared instead of copied.
        Var* named = nullptr;
        double number = 0;
        std::string text;
        FunctionEntry* function = nullptr;
        bool hasArgument = false;
        // A plot or an exact number, which refer to no Var.
        std::unique_ptr<Value> leaf;
        std::vector<Node> children;
    };
    Snapshot() = default;
    bool takeValue(Value* value, Node& node, int depth);
    bool takeVar(Var* v, Node& node, int depth);
    static Var* rebuildNode(const Node& node);

    Node root_;
    std::size_t nodes_ = 0;
};

} // namespace velmora
