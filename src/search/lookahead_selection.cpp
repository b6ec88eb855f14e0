// The choice selection by look-ahead. A first pass scores every
// possibly-true literal by the binary rules and constraints around its atom
// (where an assumption is most likely to force something); from the second
// level on, only literals whose atom scores at least the average are looked
// ahead. Failed look-aheads assert their complements; when nothing but
// failures came out, the selection starts again on the changed assignment.
#include "search/model_generator.hpp"

#include <algorithm>

namespace qor {

namespace {

constexpr uint8_t LOOKED_AHEAD_POSITIVE = 1;
constexpr uint8_t LOOKED_AHEAD_NEGATIVE = 2;

int32_t openLiterals(const RULE_COUNTERS& rule) {
    return rule.undefHead + rule.undefPos + rule.undefNeg - rule.mbtPos;
}

} // namespace

// Whether the constraint of a constraint occurrence entry is open with two
// undefined literals. Between propagations every value has been seen, so a
// binary constraint is such a pair when its other atom is UNDEFINED (the
// scored atom is).
bool MODEL_GENERATOR::constraintOpenPair(uint32_t entry) const {
    if (entry & BINARY_CONSTRAINT) return value((entry & ~BINARY_CONSTRAINT) >> 1) == UNDEFINED;
    const CONSTRAINT_COUNTERS& counters = constraintCounters_[entry];
    return !counters.satisfied && counters.undefPos + counters.undefNeg == 2;
}

// Open rules with the atom in the positive body and two open literals, and
// open constraints with the atom as positive literal and two undefined ones.
uint32_t MODEL_GENERATOR::positiveScore(GROUND_ATOM atom) const {
    uint32_t score = 0;
    for (uint32_t r : posBodyOccurrences_.of(atom)) {
        const RULE_COUNTERS& rule = ruleCounters_[r];
        score += rule.ruleState == 0 && openLiterals(rule) == 2;
    }
    if (occursIn_[atom] & ONLY_BINARY_CONSTRAINT_POS) return score + undefinedBinaryPartners(atom);
    for (uint32_t c : constraintPosOccurrences_.of(atom))
        score += constraintOpenPair(c);
    return score;
}

// The other literals of the atom's binary constraints whose atom is
// UNDEFINED, read from the seen values (between propagations every value
// has been seen). The padded partner list is walked in whole blocks; a
// padding literal's atom was seen FALSE.
uint32_t MODEL_GENERATOR::undefinedBinaryPartners(GROUND_ATOM atom) const {
    const std::span<const uint32_t> partners = paddedPartnersOf(atom);
    const uint32_t* partner = partners.data();
    const uint32_t* const end = partner + partners.size();
    uint32_t undefined = 0;
    do {
        for (size_t i = 0; i < BINARY_PARTNER_BLOCK; ++i)
            undefined += assignment_->seenUndefined(partner[i] >> 1);
        partner += BINARY_PARTNER_BLOCK;
    } while (partner != end);
    return undefined;
}

// The same with the atom in the head or under "not".
uint32_t MODEL_GENERATOR::negativeScore(GROUND_ATOM atom) const {
    uint32_t score = 0;
    for (const OCCURRENCE_LISTS* lists : {&headOccurrences_, &negBodyOccurrences_}) {
        for (uint32_t r : lists->of(atom)) {
            const RULE_COUNTERS& rule = ruleCounters_[r];
            score += rule.ruleState == 0 && openLiterals(rule) == 2;
        }
    }
    for (uint32_t c : constraintNegOccurrences_.of(atom))
        score += constraintOpenPair(c);
    return score;
}

bool MODEL_GENERATOR::selectByLookahead(CANDIDATE_CACHE& cache) {
    // Only the entries the last selection set are cleared: deep in the
    // search a selection touches a few atoms out of many.
    for (GROUND_ATOM atom : selectionTouched_) {
        lookedAhead_[atom] = 0;
        positiveScores_[atom] = 0;
        negativeScores_[atom] = 0;
    }
    selectionTouched_.clear();
    selectionLookedAhead_ = false;
    const std::span<const GROUND_ATOM> open = openAtoms();
    for (;;) {
        uint64_t sum = 0;
        uint64_t literals = 0;
        ptAtoms_.clear();
        for (GROUND_ATOM atom : open) {
            if (value(atom) != UNDEFINED) continue;
            uint8_t found = 0;
            if (!(lookedAhead_[atom] & LOOKED_AHEAD_POSITIVE) && isPtLiteral({atom, false})) {
                positiveScores_[atom] = positiveScore(atom);
                ++literals;
                sum += positiveScores_[atom] + negativeScores_[atom];
                found = LOOKED_AHEAD_POSITIVE;
            }
            // A negative possibly-true literal needs its atom under "not".
            if (config_.negPts && (occursIn_[atom] & IN_NEG_BODY) &&
                !(lookedAhead_[atom] & LOOKED_AHEAD_NEGATIVE) && isPtLiteral({atom, true})) {
                negativeScores_[atom] = negativeScore(atom);
                ++literals;
                sum += positiveScores_[atom] + negativeScores_[atom];
                found |= LOOKED_AHEAD_NEGATIVE;
            }
            if (found != 0) {
                ptAtoms_.push_back({atom, found});
                selectionTouched_.push_back(atom);
            }
        }
        uint64_t threshold = 0;
        if (level_ > 1 && literals != 0) threshold = sum < literals ? (sum > 0) : sum / literals;

        // The second pass visits the atoms in order. Until a look-ahead
        // fails, the assignment is the one the first pass saw (every
        // look-ahead undoes itself), so only the atoms it listed can offer a
        // literal, and their literals are possibly true as it found them.
        // A failure asserts its deduction and changes the assignment: from
        // there on every open atom is examined afresh.
        bool failed = false;
        bool succeeded = false;
        size_t next = 0;
        size_t openNext = 0;
        for (;;) {
            GROUND_ATOM atom = 0;
            uint8_t listed = 0;
            if (!failed) {
                if (next == ptAtoms_.size()) break;
                atom = ptAtoms_[next].atom;
                listed = ptAtoms_[next++].literals;
            } else {
                if (openNext == open.size()) break;
                atom = open[openNext++];
            }
            if (value(atom) != UNDEFINED ||
                uint64_t{positiveScores_[atom]} + negativeScores_[atom] < threshold)
                continue;
            for (bool negative : {false, true}) {
                if (negative && !config_.negPts) break;
                const uint8_t bit = negative ? LOOKED_AHEAD_NEGATIVE : LOOKED_AHEAD_POSITIVE;
                if (lookedAhead_[atom] & bit) continue;
                if (failed ? value(atom) != UNDEFINED || !isPtLiteral({atom, negative})
                           : !(listed & bit))
                    continue;
                const bool failedBefore = failed;
                if (!lookaheadCandidate({atom, negative}, cache, failed, succeeded)) return false;
                // The scan goes on over the open atoms after this one.
                if (failed && !failedBefore)
                    openNext = static_cast<size_t>(
                        std::upper_bound(open.begin(), open.end(), atom) - open.begin());
            }
        }
        if (succeeded || !failed) return true;
    }
}

} // namespace qor
