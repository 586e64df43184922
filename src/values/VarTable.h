#pragma once

#include "text/Text.h"
#include "values/Forward.h"
#include "values/HiddenName.h"
#include "values/NameIndex.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Every Var of the system, in creation order, which is the order of every scan. Lookups go
// through indexes that answer exactly what a scan from the head would find first.
class VarTable {
public:
    static VarTable& instance() {
        static VarTable table;
        return table;
    }

    VarTable();
    ~VarTable();
    VarTable(const VarTable&) = delete;
    VarTable& operator=(const VarTable&) = delete;

    // The first Var whose name equals text, or none; the empty text finds the first Var.
    Var* findVar(const char* text) const;
    Var* findVar(const Text& text) const { return findVar(text.c_str()); }
    // Appends a named Var holding Real 0; does not look for an existing one of the name.
    Var* newNamedVar(const char* text);
    // Appends a hidden Var "__H<n>" holding a zero value of the kind (Real 0 by default).
    Var* newHiddenVar(ValueKind kind = ValueKind::real);
    // The same Var without a value yet, for a value made elsewhere; one left so by a failure is
    // given Real 0 by repairVars.
    Var* newHiddenVarInMaking();
    void repairVars();

    // Marks from every named Var and sweeps the whole table: every Var that no named Var
    // reaches is destroyed.
    void collectGarbage();
    // The collection after a line, with the same survivors and counts. Where the line changed
    // nothing old but the values of some Vars ("set" and rewriting change structures in place),
    // and replaced no value that reached an old hidden Var, only what the line made is traced
    // and swept (a young collection). It relies on every such change going through those
    // hooks; code that changes old structures otherwise (tests building graphs by hand) calls
    // collectGarbage.
    void collectLine();
    // Calls visit for every Var that the last collected line made or changed: after a young
    // collection the Vars made since the collection before it and the older ones whose value it
    // replaced, after a whole one every Var.
    template <typename Visit> void forEachChangedVar(Visit visit);
    // Frees replaced values now that no running code can still read them.
    void releaseRetiredValues();
    // Keeps a replaced value of v alive until no running code can still read it.
    void retireValue(const Var* v, std::unique_ptr<Value> value);
    // VELMORA_YOUNG_COLLECTION=0 collects the whole table after every line: the test of young
    // collection compares the output both ways, and with "check" each young collection.
    void setYoungCollection(bool on) { youngCollection_ = on; }

    // Early reclaim during numeric scans. A sample is the evaluation of one point: once its
    // number is read, the Vars created inside it are garbage unless a named Var, or a Var older
    // than the sample, reaches them. Those are freed at once, counted as collected, and keep
    // their numbers, exactly as the collection at the end of the line would have found them.
    void beginSample();
    // Ends the innermost sample; reclaims its garbage when reclaim is true.
    void endSample(bool reclaim);
    // Something changed structures older than the running samples in place (rewriting, "set"):
    // those samples keep everything until the end of the line.
    // The line's collection then looks at the whole table.
    void taintSamples() { ++book_.taintEpoch; }
    void setEarlyReclaim(bool on) { earlyReclaim_ = on; }
    bool earlyReclaim() const { return earlyReclaim_; }
    // A scan sample that made n temporaries without Vars counts them as made and reclaimed, as
    // the sample made Var by Var would have.
    void countReclaimed(std::uint64_t n) {
        book_.hiddenCount += n;
        book_.collectedCount += n;
    }

    Var* head() const { return vars_.empty() ? nullptr : vars_.front(); }
    static Var* next(const Var* v);
    std::size_t size() const { return vars_.size(); }
    std::uint64_t hiddenCount() const { return book_.hiddenCount; }
    std::uint64_t collectedCount() const { return book_.collectedCount; }

    // Creates "ans", "pi" and "E".
    void createConstants();
    // Remembers the table as start-up left it: every Var with its value, and the counts.
    void markStartUp();
    // Destroys every Var made since markStartUp and gives the others back the values and
    // names they had then. Start-up Vars are named, so no collection can have taken one.
    void restoreStartUp();

private:
    Var* appendVar(std::unique_ptr<Var>&& owned);
    void forget(Var* v, std::vector<std::string>& lostNames);
    // The index of the first Var whose serial is at least the given one.
    std::size_t indexOfSerial(std::uint64_t serial) const;
    void newMarkEpoch();
    void markFromRoots(MarkStack& stack);
    void markTail(std::size_t first, const std::vector<Var*>& roots, MarkStack& stack);
    void collectYoung(MarkStack& stack);
    void checkYoungCollection(MarkStack& stack);
    void finishCollection();

    // Creation order; each Var knows its index.
    std::vector<Var*> vars_;
    // The table's bookkeeping, as one value so a reset can restore it whole.
    struct Bookkeeping {
        // The Vars made since the last collection ("young") are vars_ from this index, their
        // serials from youngSerial.
        std::size_t youngStart = 0;
        std::uint64_t youngSerial = 1;
        // Old Vars whose value was replaced since the last collection, each once.
        std::vector<Var*> replaced;
        // A replaced value referred to an old hidden Var, which may now be garbage.
        bool oldGraphCut = false;
        // taintEpoch at the last collection.
        std::uint64_t lineTaint = 0;
        // What forEachChangedVar visits: the last line's young survivors from this index and the
        // old Vars it replaced the values of, or everything.
        std::size_t changedStart = 0;
        std::vector<Var*> changedOld;
        bool changedAll = true;
        std::uint64_t serial = 0;
        std::uint64_t hiddenCount = 0;
        std::uint64_t collectedCount = 0;
        // Named Vars are never collected, so the first of each name stays first.
        NameIndex namedIndex;
        std::uint64_t taintEpoch = 0;
    };
    Bookkeeping book_;
    HiddenNameWriter hiddenNames_;
    bool youngCollection_ = true;
    bool checkYoung_ = false;
    struct Retired {
        std::uint64_t ownerSerial;
        std::unique_ptr<Value> value;
    };
    std::vector<Retired> retired_;

    struct Sample {
        std::uint64_t firstSerial;
        std::size_t firstRetired;
        std::uint64_t taintEpoch;
        // Vars older than the sample whose value it replaced: the only old Vars that can
        // reach its new ones, since everything else changing old structures taints it.
        std::vector<Var*> replaced;
    };
    void noteReplaced(Var* v);
    void reclaimSample(Sample& sample);
    void sweepFrom(std::size_t first);
    friend struct Var;
    std::vector<Sample> samples_;
    bool earlyReclaim_ = true;

    // The start-up values hold no Var made later: numbers, texts, function nodes, items.
    struct StartVar {
        Var* var;
        Text name;
        std::uint8_t flags;
        ValueKind kind;
        double number;
        Text text;
        FunctionEntry* function;
        Var* argument;
        std::vector<Var*> items;
    };
    struct StartState {
        std::vector<StartVar> vars;
        Bookkeeping book;
    };
    StartState start_;
};

template <typename Visit> void VarTable::forEachChangedVar(Visit visit) {
    if (book_.changedAll) {
        for (std::size_t i = 0; i < vars_.size(); ++i) {
            visit(vars_[i]);
        }
        return;
    }
    for (Var* v : book_.changedOld) {
        visit(v);
    }
    for (Var* v : book_.replaced) {
        visit(v);
    }
    for (std::size_t i = book_.changedStart; i < vars_.size(); ++i) {
        visit(vars_[i]);
    }
}

// One sample of a numeric scan: call finish() once its number has been read. A sample left by
// an error reclaims nothing; the collection after the error does the work.
class ScanSample {
public:
    ScanSample() { VarTable::instance().beginSample(); }
    ~ScanSample() {
        if (!finished_) {
            VarTable::instance().endSample(false);
        }
    }
    ScanSample(const ScanSample&) = delete;
    ScanSample& operator=(const ScanSample&) = delete;
    void finish() {
        finished_ = true;
        VarTable::instance().endSample(true);
    }

private:
    bool finished_ = false;
};

// The table's operations under their usual names.
inline Var* findVar(const char* text) {
    return VarTable::instance().findVar(text);
}
inline Var* findVar(const Text& text) {
    return VarTable::instance().findVar(text);
}
inline Var* newNamedVar(const char* text) {
    return VarTable::instance().newNamedVar(text);
}
inline Var* newHiddenVar(ValueKind kind = ValueKind::real) {
    return VarTable::instance().newHiddenVar(kind);
}
Real* newHiddenReal();
String* newHiddenString();
List* newHiddenList();
Vec* newHiddenVec();
Exp* newHiddenExp();
// A fresh hidden Real holding the number; returns its Var.
Var* newRealVar(double number);
void collectGarbage();
// The collection after a line (VarTable::collectLine).
void collectLine();

} // namespace velmora
