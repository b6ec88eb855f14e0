/*
 * Finds the integer bindings under which a built-in holds, one per call. prepare sorts the
 * argument positions into fixed, enumerated, computed and repeated ones; first loads the fixed
 * values and starts at zero, and next resumes from the state kept in value_. Both go through
 * search, which steps the enumerated values like an odometer, derives the computed one, tests the
 * result and writes it into the substitution. Comparisons skip all this and are tested once.
 */
#include "grounding/builtins.hpp"

#include "program/predicate.hpp"

namespace qor {

// Only the sign of the result carries meaning, since the name comparison may return values other
// than -1 and 1.
int compareBuiltinTerms(TERM a, TERM b) {
    if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
    if (a.value == b.value) return 0;
    if (a.isConstant()) return constantTable.name(a.value).compare(constantTable.name(b.value));
    if (a.isInteger()) return a.integerValue() < b.integerValue() ? -1 : 1;
    return a.value < b.value ? -1 : 1;
}

void BUILTIN_EVALUATION::prepare(const ATOM& atom, uint64_t boundBefore, int32_t maxInt) {
    predicate_ = atom.predicate();
    const auto arguments = atom.arguments();
    arity_ = static_cast<uint32_t>(arguments.size());
    maxInt_ = maxInt;
    enumeratedCount_ = 0;
    computed_ = -1;
    uint8_t firstOccurrences[3];
    uint8_t firstCount = 0;
    bool lastRepeated = false;
    for (uint32_t i = 0; i < arity_; ++i) {
        pattern_[i] = arguments[i];
        source_[i] = FIXED;
        const TERM term = arguments[i];
        if (!term.isVariable() || ((boundBefore >> term.value) & 1)) continue;
        bool repeated = false;
        for (uint8_t k = 0; k < firstCount; ++k) {
            if (pattern_[firstOccurrences[k]] == term) {
                source_[i] = REPEATED;
                sourcePosition_[i] = firstOccurrences[k];
                repeated = true;
                // Notes whether the newest variable occurs again. In X + Y = X the repeated one is
                // X, not Y, so Y can still be computed; in X + X = 4 it is X, so X is enumerated.
                lastRepeated = lastRepeated || k + 1 == firstCount;
            }
        }
        if (!repeated) {
            firstOccurrences[firstCount++] = static_cast<uint8_t>(i);
            lastRepeated = false;
        }
    }
    if (isComparisonBuiltin(predicate_)) return;
    // The last unbound variable is computed from the others, unless it
    // occurs twice (then every value is tried and tested).
    const bool computeLast = predicate_ != BUILTIN_INT && firstCount > 0 && !lastRepeated;
    for (uint8_t k = 0; k < firstCount; ++k) {
        const uint8_t position = firstOccurrences[k];
        if (computeLast && k + 1 == firstCount) {
            source_[position] = COMPUTED;
            computed_ = position;
        } else {
            source_[position] = ENUMERATED;
            enumerated_[enumeratedCount_++] = position;
        }
    }
}

bool BUILTIN_EVALUATION::comparisonHolds(const SUBSTITUTION& substitution) const {
    const TERM a = substitution.apply(pattern_[0]);
    const TERM b = substitution.apply(pattern_[1]);
    // An open argument makes the comparison fail instead of binding anything.
    if (a.isVariable() || b.isVariable()) return false;
    switch (predicate_) {
    case BUILTIN_EQUAL:
        return a == b;
    case BUILTIN_UNEQUAL:
        return !(a == b);
    case BUILTIN_LESS:
        return compareBuiltinTerms(a, b) < 0;
    case BUILTIN_GREATER:
        return compareBuiltinTerms(a, b) > 0;
    case BUILTIN_LESS_EQUAL:
        return compareBuiltinTerms(a, b) <= 0;
    default:
        return compareBuiltinTerms(a, b) >= 0;
    }
}

bool BUILTIN_EVALUATION::first(SUBSTITUTION& substitution) {
    fresh_ = false;
    sweeping_ = false;
    if (isComparisonBuiltin(predicate_)) return comparisonHolds(substitution);
    for (uint32_t i = 0; i < arity_; ++i) {
        if (source_[i] != FIXED) continue;
        const TERM term = substitution.apply(pattern_[i]);
        // A symbolic constant has no place in arithmetic, so there is no solution. Bound integers
        // are not checked against #maxint here.
        if (!term.isInteger()) return false;
        value_[i] = term.integerValue();
    }
    for (uint8_t k = 0; k < enumeratedCount_; ++k)
        value_[enumerated_[k]] = 0;
    fresh_ = true;
    return search(substitution);
}

bool BUILTIN_EVALUATION::next(SUBSTITUTION& substitution) {
    if (!fresh_) return false;
    // A sweep for a free factor has to finish before the enumerated values move on. With X * Y = 0
    // and #maxint 2 this yields (0,0), (0,1), (0,2), (1,0), (2,0).
    if (sweeping_) {
        if (++value_[computed_] <= maxInt_) {
            bind(substitution);
            return true;
        }
        sweeping_ = false;
    }
    // Without enumerated positions there is at most the one solution that first returned.
    if (enumeratedCount_ == 0) return fresh_ = false;
    if (!advance(false)) return fresh_ = false;
    return search(substitution);
}

bool BUILTIN_EVALUATION::advance(bool stop) {
    int k = enumeratedCount_ - 1;
    if (k < 0) return false;
    if (!stop && ++value_[enumerated_[k]] <= maxInt_) return true;
    // The innermost variable is exhausted: the next value of an outer one.
    while (true) {
        value_[enumerated_[k]] = 0;
        if (k == 0) return false;
        --k;
        if (++value_[enumerated_[k]] <= maxInt_) return true;
    }
}

bool BUILTIN_EVALUATION::search(SUBSTITUTION& substitution) {
    while (true) {
        for (uint32_t i = 0; i < arity_; ++i) {
            // Copies must be refreshed for each combination, because compute and holds read value_
            // by position.
            if (source_[i] == REPEATED) value_[i] = value_[sourcePosition_[i]];
        }
        bool stop = false;
        if ((computed_ < 0 || compute(stop)) && holds()) {
            bind(substitution);
            return true;
        }
        if (!advance(stop)) return fresh_ = false;
    }
}

void BUILTIN_EVALUATION::bind(SUBSTITUTION& substitution) const {
    for (uint32_t i = 0; i < arity_; ++i) {
        // Repeated positions share the slot of their first occurrence, and fixed ones are already
        // bound. The values written lie within 0..#maxint, so the narrowing loses nothing.
        if (source_[i] == ENUMERATED || source_[i] == COMPUTED)
            substitution.slots[pattern_[i].value] = TERM::integer(static_cast<int32_t>(value_[i]));
    }
}

bool BUILTIN_EVALUATION::compute(bool& stop) {
    // In 64 bits, sums and products of 32-bit arguments cannot overflow before the range check.
    const int64_t a = value_[0];
    const int64_t b = value_[1];
    const int64_t c = value_[2];
    int64_t result = 0;
    // Only the innermost enumerated variable moves between two calls; where
    // the computed value runs out of range monotonically in it, `stop` ends
    // that variable's run early.
    switch (predicate_) {
    case BUILTIN_SUCC:
        result = computed_ == 1 ? a + 1 : b - 1;
        stop = computed_ == 1 && result > maxInt_;
        break;
    case BUILTIN_PLUS:
        result = computed_ == 2 ? a + b : computed_ == 1 ? c - a : c - b;
        // X + Y = 3 gives Y = 3, 2, 1, 0 for X = 0 to 3; X = 4 gives -1, and larger X only go
        // lower, so the run ends.
        stop = (computed_ == 2 && result > maxInt_) || (computed_ == 1 && result < 0);
        break;
    default: { // BUILTIN_TIMES
        if (computed_ == 2) {
            result = a * b;
            stop = result > maxInt_;
            break;
        }
        const int64_t factor = computed_ == 1 ? a : b;
        if (factor == 0) {
            // 0 * v = 0 for every v; no v gives another product.
            if (c != 0) return false;
            sweeping_ = true;
            value_[computed_] = 0;
            return true;
        }
        if (c % factor != 0) {
            // A factor above a positive product cannot divide it, nor can a larger one: for 6,
            // factor 4 just fails, while 7 ends the run.
            stop = computed_ == 1 && c > 0 && factor > c;
            return false;
        }
        result = c / factor;
    }
    }
    if (result < 0 || result > maxInt_) return false;
    value_[computed_] = result;
    return true;
}

bool BUILTIN_EVALUATION::holds() const {
    switch (predicate_) {
    case BUILTIN_SUCC:
        return value_[1] == value_[0] + 1;
    case BUILTIN_PLUS:
        return value_[0] + value_[1] == value_[2];
    case BUILTIN_TIMES:
        return value_[0] * value_[1] == value_[2];
    default: // BUILTIN_INT: every integer holds
        return true;
    }
}

} // namespace qor
