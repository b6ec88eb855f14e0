// Look-ahead: a literal is assumed tentatively, propagation measures its
// effects in the live LOOKAHEAD_VALUES, and the trails take every change
// back, so the assignment is never copied. A look-ahead that fails proves
// the complement of its assumption; such deductions are collected and
// asserted at the current level together.
#include "search/model_generator.hpp"

#include <algorithm>

namespace qor {

namespace {

constexpr uint8_t LOOKED_AHEAD_POSITIVE = 1;
constexpr uint8_t LOOKED_AHEAD_NEGATIVE = 2;

// The value a look-ahead gives the atom: the literal, or its complement.
TruthValue assumption(CHOICE literal, bool complement) {
    if (literal.negative) return complement ? MUST_BE_TRUE : FALSE;
    return complement ? FALSE : TRUE;
}

} // namespace

bool MODEL_GENERATOR::lookahead(CHOICE literal, bool complement) {
    ++statistics_.lookaheads;
    const size_t supportedMark = supportedTrueAtoms_.size();
    const LOOKAHEAD_MARK mark = openLookahead();
    lookahead_.reset(config_.levels);
    const TruthValue assumed = assumption(literal, complement);
    assign(literal.atom, assumed);
    const bool consistent = propagate();
    const std::span<const COST> cost = assignment_->cost();
    if (!cost.empty() || !lookahead_.cost.empty()) lookahead_.cost.assign(cost.begin(), cost.end());
    closeLookahead(mark);
    for (size_t i = supportedMark; i < supportedTrueAtoms_.size(); ++i)
        supportedTrueMarks_[supportedTrueAtoms_[i]] = 0;
    supportedTrueAtoms_.resize(supportedMark);
    if (!consistent) {
        ++statistics_.inconsistentLookaheads;
        deduced_.push_back({literal.atom, assumed == FALSE ? MUST_BE_TRUE : FALSE});
    }
    return consistent;
}

// Asserts the complements of the failed assumptions at the current level
// and propagates them; false on a conflict.
bool MODEL_GENERATOR::assertDeduced() {
    bool consistent = true;
    for (const DEDUCED& deduced : deduced_) {
        const TruthValue v = value(deduced.atom);
        if (v == UNDEFINED) {
            assign(deduced.atom, deduced.value);
        } else if (deduced.value == FALSE ? v != FALSE : v == FALSE) {
            consistent = false;
            break;
        }
    }
    deduced_.clear();
    if (!consistent) {
        clearQueues();
        return false;
    }
    return propagate();
}

// Looks ahead the literal and, with complements, its complement; a
// candidate whose look-aheads both succeed goes into the cache. False when
// asserting a deduction found the branch inconsistent; `failed` is set when
// a look-ahead failed, `succeeded` when a candidate went into the cache.
bool MODEL_GENERATOR::lookaheadCandidate(CHOICE literal, CANDIDATE_CACHE& cache, bool& failed,
                                         bool& succeeded) {
    if (lookedAhead_[literal.atom] == 0) selectionTouched_.push_back(literal.atom);
    lookedAhead_[literal.atom] |= literal.negative ? LOOKED_AHEAD_NEGATIVE : LOOKED_AHEAD_POSITIVE;
    if (!selectionLookedAhead_) {
        selectionLookedAhead_ = true;
        ++statistics_.choicePoints;
    }
    bool consistent = lookahead(literal, false);
    if (consistent) candidate_.values = lookahead_;
    if (consistent && config_.complPt) {
        consistent = lookahead(literal, true);
        if (consistent) candidate_.complementValues = lookahead_;
    }
    if (!consistent) {
        failed = true;
        return assertDeduced();
    }
    candidate_.atom = literal.atom;
    candidate_.negative = literal.negative;
    candidate_.hasComplement = config_.complPt;
    cache.insert(candidate_, heuristics_, static_cast<size_t>(std::max(config_.ptCache, 1)));
    succeeded = true;
    if (config_.complPt && !literal.negative && supportCount_[literal.atom] == 1)
        return lookaheadOtherHead(literal.atom, cache, failed);
    return true;
}

// `atom` has a single supporting rule. When that rule has a true body and
// one other open head atom b, assuming `atom` false and assuming b true do
// the same to the rule: b becomes a candidate whose own values are the
// complement values just measured for `atom`, and only b's complement needs
// a look-ahead.
bool MODEL_GENERATOR::lookaheadOtherHead(GROUND_ATOM atom, CANDIDATE_CACHE& cache, bool& failed) {
    const uint32_t support = supportXor_[atom];
    const RULE_COUNTERS& rule = ruleCounters_[support];
    if (rule.undefHead != 2 || rule.undefPos != 0 || rule.undefNeg != 0) return true;
    GROUND_ATOM other = NO_GROUND_ATOM;
    for (GROUND_ATOM head : headOf(support)) {
        if (head != atom && value(head) == UNDEFINED) other = head;
    }
    if (other == NO_GROUND_ATOM || (lookedAhead_[other] & LOOKED_AHEAD_POSITIVE)) return true;
    if (lookedAhead_[other] == 0) selectionTouched_.push_back(other);
    lookedAhead_[other] |= LOOKED_AHEAD_POSITIVE;
    if (supportCount_[other] == 1) return true;
    if (!lookahead({other, false}, true)) {
        failed = true;
        return assertDeduced();
    }
    std::swap(candidate_.values, candidate_.complementValues);
    candidate_.complementValues = lookahead_;
    candidate_.atom = other;
    candidate_.negative = false;
    cache.insert(candidate_, heuristics_, static_cast<size_t>(std::max(config_.ptCache, 1)));
    return true;
}

} // namespace qor
