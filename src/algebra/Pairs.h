#pragma once

#include <ginac/ginac.h>

namespace velmora::algebra {

// The library keeps a sum or a product as pairs beside one overall number: c * rest in a sum,
// rest ^ c in a product. Its op() builds each term anew (an allocation and an evaluation each);
// reading the pairs themselves costs nothing. Both members are protected, so they are reached
// through pointers to members formed in a class derived for that alone.
class PairsOf : private GiNaC::expairseq {
public:
    static const GiNaC::epvector& of(const GiNaC::ex& e) {
        return GiNaC::ex_to<GiNaC::expairseq>(e).*(&PairsOf::seq);
    }
    static const GiNaC::ex& overall(const GiNaC::ex& e) {
        return GiNaC::ex_to<GiNaC::expairseq>(e).*(&PairsOf::overall_coeff);
    }

    PairsOf() = delete;
};

// Whether e is a symbol; the adapter's own are real symbols, told without a dynamic cast.
inline bool isSymbol(const GiNaC::ex& e) {
    return GiNaC::is_exactly_a<GiNaC::realsymbol>(e) || GiNaC::is_a<GiNaC::symbol>(e);
}

} // namespace velmora::algebra
