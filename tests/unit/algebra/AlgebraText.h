#pragma once

#include <ginac/ginac.h>
#include <sstream>
#include <string>

namespace velmora::algebra::testing {

// Formulas written as text in the library's own syntax, over the real symbols x, y, z, n, k.
inline GiNaC::symtab& names() {
    static GiNaC::symtab table = [] {
        GiNaC::symtab t;
        for (const char* name : {"x", "y", "z", "n", "k", "a", "inf"}) {
            t[name] = GiNaC::realsymbol(name);
        }
        return t;
    }();
    return table;
}

inline GiNaC::ex parse(const std::string& text) {
    GiNaC::parser reader(names());
    return reader(text);
}

inline GiNaC::ex sym(const char* name) {
    return names()[name];
}

inline std::string show(const GiNaC::ex& e) {
    std::ostringstream out;
    out << e;
    return out.str();
}

} // namespace velmora::algebra::testing
