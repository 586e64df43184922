#pragma once

#include "text/Text.h"
#include "values/Forward.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmora {

// Every Var of the system, in creation order, which is the order of every scan. Lookups go
// through indexes that answer exactly what a scan from the head would find first.
class VarTable {
public:
    static VarTable& instance();

    VarTable() = default;
    ~VarTable();
    VarTable(const VarTable&) = delete;
    VarTable& operator=(const VarTable&) = delete;

    // The first Var whose name or pending name equals text, or none.
    Var* findVar(const char* text) const;
    Var* findVar(const Text& text) const { return findVar(text.c_str()); }
    // Appends a named Var holding Real 0; does not look for an existing one of the name.
    Var* newNamedVar(const char* text);
    // Appends a hidden Var "__H<n>" holding Real 0.
    Var* newHiddenVar();
    // Sets (or, with the empty text, clears) the name under which findVar also finds v.
    void setPendingName(Var* v, const Text& pending);
    void clearPendingNames();
    void repairVars();

    // Mark from the named Vars, sweep the rest.
    void collectGarbage();
    // Frees replaced values now that no running code can still read them.
    void releaseRetiredValues();
    void retireValue(std::unique_ptr<Value> value);

    Var* head() const { return head_; }
    static Var* next(const Var* v);
    std::size_t size() const { return size_; }
    std::uint64_t hiddenCount() const { return hiddenCount_; }
    std::uint64_t collectedCount() const { return collectedCount_; }

    // Creates "ans", "pi" and "E".
    void createConstants();

private:
    Var* appendVar(std::unique_ptr<Var> v);
    void unlink(Var* v);
    void dropPendingName(Var* v);
    void forget(Var* v);

    Var* head_ = nullptr;
    Var* tail_ = nullptr;
    std::size_t size_ = 0;
    std::uint64_t serial_ = 0;
    std::uint64_t hiddenCount_ = 0;
    std::uint64_t collectedCount_ = 0;
    // Named Vars are never collected, so the first of each name stays first.
    std::unordered_map<std::string, Var*> namedIndex_;
    std::unordered_map<std::uint64_t, Var*> hiddenIndex_;
    std::unordered_map<std::string, Var*> pendingIndex_;
    std::vector<Var*> pendingVars_;
    std::vector<std::unique_ptr<Value>> retired_;
};

// The table's operations under their usual names.
inline Var* findVar(const char* text) { return VarTable::instance().findVar(text); }
inline Var* findVar(const Text& text) { return VarTable::instance().findVar(text); }
inline Var* newNamedVar(const char* text) { return VarTable::instance().newNamedVar(text); }
inline Var* newHiddenVar() { return VarTable::instance().newHiddenVar(); }
Real* newHiddenReal();
String* newHiddenString();
List* newHiddenList();
Vec* newHiddenVec();
Exp* newHiddenExp();
// A fresh hidden Real holding the number; returns its Var.
Var* newRealVar(double number);
void collectGarbage();
// Points every expression node of the "DER" entry at the "der" entry.
void rebindDerivatives();

} // namespace velmora
