/*
 * Keeps the one table of functions and finds them by name or by handler. registerFunction enters a
 * function at once and gives the compiler an operator row for it; a user's definition first waits
 * as a pending entry and joins the table when registerDefinition is called on it. Two vectors own
 * the entries, while the name index and the one-character index hold plain pointers to them, so
 * code that adds or removes a registered entry has to keep both indexes in step.
 */
#include "compiler/FunctionRegistry.h"

#include "compiler/Compiler.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmora {

namespace {

// Each entry sits on the heap behind its unique_ptr, so a growing vector leaves the plain pointers
// in the indexes and in callers' hands valid. They end when forgetDefinitions drops the entry.
struct Registry {
    std::vector<std::unique_ptr<FunctionEntry>> entries;
    // The first entry of each name, as a scan in registration order finds it.
    std::unordered_map<std::string, FunctionEntry*, TextHash, std::equal_to<>> byName;
    // The first entry of each one-character name, as byName holds it.
    std::array<FunctionEntry*, 256> bySingleChar{};
    RememberedEntries remembered;
    // Not in either index, so findFunction does not return these.
    std::vector<std::unique_ptr<FunctionEntry>> pending;
};

Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

FunctionEntry* registerFunction(const char* name, Handler handler, int precedence, int flags) {
    auto entry = std::make_unique<FunctionEntry>();
    entry->name.assign(name);
    entry->handler = handler;
    entry->precedence = precedence;
    entry->flags = flags;
    // try_emplace leaves a known name alone: a second entry of that name joins entries but is not
    // found by name.
    registry().byName.try_emplace(entry->name.str(), entry.get());
    if (entry->name.length() == 1) {
        // Through unsigned char a byte such as 0xE9 gives slot 233, not a negative index where
        // char is signed.
        FunctionEntry*& single = registry().bySingleChar[static_cast<unsigned char>(name[0])];
        if (single == nullptr) {
            single = entry.get();
        }
    }
    registry().entries.push_back(std::move(entry));
    Compiler::instance().addOperator(name, precedence, flags);
    return registry().entries.back().get();
}

FunctionEntry* findFunction(const char* name) {
    // A one-character name needs no hashing; an empty name goes on to the map.
    if (name[0] != '\0' && name[1] == '\0') {
        return registry().bySingleChar[static_cast<unsigned char>(name[0])];
    }
    const auto& index = registry().byName;
    auto it = index.find(std::string_view(name));
    return it != index.end() ? it->second : nullptr;
}

FunctionEntry* findFunctionByHandler(Handler handler) {
    for (const auto& entry : registry().entries) {
        if (entry->handler == handler) {
            return entry.get();
        }
    }
    return nullptr;
}

std::vector<FunctionEntry*> registeredFunctions() {
    std::vector<FunctionEntry*> out;
    for (const auto& entry : registry().entries) {
        out.push_back(entry.get());
    }
    return out;
}

void markImmediate(FunctionEntry* entry) {
    entry->immediate = true;
}

bool isImmediate(const FunctionEntry* entry) {
    return entry != nullptr && entry->immediate;
}

FunctionEntry* definitionEntry(const Text& name) {
    // An entry without a definition is passed over, so its name still gets a pending entry below.
    if (FunctionEntry* entry = findFunction(name.c_str()); entry != nullptr && entry->definition) {
        return entry;
    }
    // Asking again before the name is registered yields the same pending entry.
    for (const auto& entry : registry().pending) {
        if (entry->name.equals(name)) {
            return entry.get();
        }
    }
    auto entry = std::make_unique<FunctionEntry>();
    entry->name = name;
    entry->precedence = precedence::function;
    entry->flags = kFunctionFlags;
    registry().pending.push_back(std::move(entry));
    return registry().pending.back().get();
}

bool isDefinitionEntry(const FunctionEntry* entry) {
    if (entry == nullptr) {
        return false;
    }
    if (entry->definition) {
        return true;
    }
    for (const auto& pending : registry().pending) {
        if (pending.get() == entry) {
            return true;
        }
    }
    return false;
}

void registerDefinition(FunctionEntry* entry) {
    auto& pending = registry().pending;
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        if (it->get() != entry) {
            continue;
        }
        // Ownership is taken out first, because the erase would otherwise destroy the entry about
        // to be registered.
        std::unique_ptr<FunctionEntry> owned = std::move(*it);
        pending.erase(it);
        registry().byName.try_emplace(owned->name.str(), owned.get());
        if (owned->name.length() == 1) {
            FunctionEntry*& single =
                registry().bySingleChar[static_cast<unsigned char>(owned->name[0])];
            if (single == nullptr) {
                single = owned.get();
            }
        }
        // Has to come before owned is moved into entries, as its fields are read here.
        Compiler::instance().addDefinedOperator(owned->name.c_str(), owned->precedence,
                                                owned->flags);
        registry().entries.push_back(std::move(owned));
        return;
    }
}

std::vector<FunctionEntry*> definedFunctions() {
    std::vector<FunctionEntry*> out;
    for (const auto& entry : registry().entries) {
        if (entry->definition) {
            out.push_back(entry.get());
        }
    }
    return out;
}

void forgetDefinitions() {
    Registry& r = registry();
    r.pending.clear();
    std::erase_if(r.entries, [&r](const std::unique_ptr<FunctionEntry>& entry) {
        if (!entry->definition) {
            return false;
        }
        // The pointers are dropped while the entry still exists; an index slot that belongs to
        // another entry of the same name is kept.
        auto found = r.byName.find(entry->name.str());
        if (found != r.byName.end() && found->second == entry.get()) {
            r.byName.erase(found);
        }
        for (FunctionEntry*& single : r.bySingleChar) {
            if (single == entry.get()) {
                single = nullptr;
            }
        }
        return true;
    });
    Compiler::instance().forgetDefinedOperators();
}

const RememberedEntries& rememberedEntries() {
    return registry().remembered;
}

void rememberEntries(const RememberedEntries& entries) {
    registry().remembered = entries;
}

} // namespace velmora
