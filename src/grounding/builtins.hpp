// Evaluation of the ten built-in predicates while a body is matched. The
// comparisons are tests. #int, #succ, "+" and "*" are tests when every
// argument is bound, compute one unbound argument from the others, and
// enumerate 0..#maxint for every unbound argument but the last one when
// more are unbound (and for a factor that any value satisfies, beside a zero
// factor with a zero product); computed and enumerated values count only
// within 0..#maxint. One BUILTIN_EVALUATION per body position, reused for every
// binding of the variables before it.
#pragma once

#include "grounding/ground_program.hpp"
#include "program/atom.hpp"

#include <cstdint>

namespace qor {

// The order the comparison built-ins use: symbolic constants by name
// (byte-wise), integers by value, every constant before every integer.
int compareBuiltinTerms(TERM a, TERM b);

class BUILTIN_EVALUATION {
  public:
    // Fixes the literal and the variables bound before it (bit v for
    // variable v); `maxInt` is the upper end of the integer range.
    void prepare(const ATOM& atom, uint64_t boundBefore, int32_t maxInt);

    // The first, then each further, binding of the unbound variables under
    // which the built-in holds; false when there is none (left).
    bool first(SUBSTITUTION& substitution);
    bool next(SUBSTITUTION& substitution);

  private:
    enum Source : uint8_t { FIXED, ENUMERATED, COMPUTED, REPEATED };

    bool search(SUBSTITUTION& substitution);
    // Writes the enumerated and computed values into the substitution.
    void bind(SUBSTITUTION& substitution) const;
    // Next combination of the enumerated values (innermost fastest); with
    // `stop` the innermost one is exhausted. False after the last one.
    bool advance(bool stop);
    // Fills the value of the computed position; false when the other values
    // give none. `stop` is set when no later value of the innermost
    // enumerated variable can give one either. A factor next to a zero
    // factor and a zero product can be any value: it starts a sweep.
    bool compute(bool& stop);
    bool holds() const;
    bool comparisonHolds(const SUBSTITUTION& substitution) const;

    uint32_t predicate_ = 0;
    uint32_t arity_ = 0;
    TERM pattern_[3];
    Source source_[3] = {FIXED, FIXED, FIXED};
    uint8_t sourcePosition_[3] = {0, 0, 0}; // REPEATED: the earlier position of the same variable
    int64_t value_[3] = {0, 0, 0};
    uint8_t enumerated_[3] = {0, 0, 0}; // positions enumerated, outermost first
    uint8_t enumeratedCount_ = 0;
    int32_t computed_ = -1; // position computed from the others, or -1
    int64_t maxInt_ = 0;
    bool fresh_ = false;    // further bindings may follow for the current inputs
    bool sweeping_ = false; // the computed factor runs through 0..#maxint
};

} // namespace qor
