// Compiled, not run: an operator's arguments given by name in their order
// compile; with QOR_CROSSED the same two lists are given in crossed order,
// which must not compile (tests/CMakeLists.txt expects that build to fail).
#include "model/Operators.h"

HSJN_OP* build(Operator_Property* property, PredicateSeq* join, PredicateSeq* residual) {
#ifndef QOR_CROSSED
    return new HSJN_OP(2, property, property->getCost(), {.a1 = join, .a2 = residual});
#else
    return new HSJN_OP(2, property, property->getCost(), {.a2 = residual, .a1 = join});
#endif
}
