// The founded pass over all rules, with what it learns of each rule kept
// between checks. Whether a rule can found an atom or yield a check clause,
// its one true head atom, and how many of its positive body atoms start in X
// depend on the values of its own atoms only, as X starts as every candidate
// atom. Consecutive checks of the search differ in the values of a few atoms,
// so only the rules containing those are looked at again; the fixpoint then
// starts from the rules that found their atom at once and counts down the
// others through the positive body occurrences of the atoms founded. The
// fixpoint is unique, so the order of the seeds does not matter.
#include "checking/model_checker.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qor {

void MODEL_CHECKER::standRule(uint32_t id) {
    const CHECK_RULES& rules = checkRules_;
    const TruthValue* values = values_.data();
    RULE_STANDING standing;
    // A true head atom outside X (an aggregate atom) is never in an
    // unfounded set, so the rule holds: it neither founds nor yields.
    GROUND_ATOM trueHead = NO_GROUND_ATOM;
    bool severalTrueHeads = false;
    bool holds = false;
    for (GROUND_ATOM atom : rules.head(id)) {
        if (!isTrueOrMustBeTrue(values[atom])) continue;
        if (aggregateAtom_[atom]) {
            holds = true;
            break;
        }
        severalTrueHeads = severalTrueHeads || trueHead != NO_GROUND_ATOM;
        trueHead = atom;
    }
    bool bodyFalse = holds || trueHead == NO_GROUND_ATOM;
    for (GROUND_ATOM atom : rules.negativeBody(id)) {
        if (bodyFalse) break;
        bodyFalse = isTrueOrMustBeTrue(values[atom]);
    }
    for (GROUND_ATOM atom : rules.positiveBody(id)) {
        if (bodyFalse) break;
        bodyFalse = values[atom] == FALSE;
        standing.candidates += isCandidate(atom);
    }
    if (!bodyFalse) {
        standing.yields = !rules.bodyMeetsHead(id);
        standing.founds = !severalTrueHeads;
        if (standing.founds) standing.head = trueHead;
    }
    // Most recomputations leave it as it was, so the bit is only flipped.
    if (standing.yields != standing_[id].yields)
        yieldingRules_[id / 64] ^= uint64_t{1} << (id % 64);
    standing_[id] = standing;

    const bool seed = standing.founds && standing.candidates == 0;
    if (seed == (seedPlace_[id] != NO_SEED)) return;
    if (seed) {
        seedPlace_[id] = static_cast<uint32_t>(seeds_.size());
        seeds_.push_back(id);
    } else {
        const uint32_t last = seeds_.back();
        seeds_[seedPlace_[id]] = last;
        seedPlace_[last] = seedPlace_[id];
        seeds_.pop_back();
        seedPlace_[id] = NO_SEED;
    }
}

void MODEL_CHECKER::foundedPassOverAll(bool found) {
    const CHECK_RULES& rules = checkRules_;
    const TruthValue* values = values_.data();
    const auto atomCount = static_cast<GROUND_ATOM>(values_.size());
    if (lastValues_.size() != atomCount) {
        lastValues_.assign(values_.begin(), values_.end());
        standing_.assign(rules.size(), RULE_STANDING{});
        yieldingRules_.assign((rules.size() + size_t{63}) / 64, 0);
        seedPlace_.assign(rules.size(), NO_SEED);
        seeds_.clear();
        changedRound_.assign(rules.size(), 0);
        round_ = 0;
        for (uint32_t id = 0; id < rules.size(); ++id)
            standRule(id);
        fillX();
        standingRenewed_ = true;
    } else {
        standingRenewed_ = false;
        if (++round_ == 0) {
            std::fill(changedRound_.begin(), changedRound_.end(), 0);
            round_ = 1;
        }
        changedRules_.clear();
        // X is filled in the same sweep; few values change between checks.
        xAtoms_.resize(atomCount);
        GROUND_ATOM* xAtoms = xAtoms_.data();
        uint8_t* inX = inX_.data();
        TruthValue* lastValues = lastValues_.data();
        const uint8_t* aggregate = aggregateAtom_.data();
        uint32_t count = 0;
        for (GROUND_ATOM atom = 0; atom < atomCount; ++atom) {
            const TruthValue value = values[atom];
            const bool candidate = isTrueOrMustBeTrue(value) && !aggregate[atom];
            inX[atom] = candidate;
            xAtoms[count] = atom;
            count += candidate;
            if (value == lastValues[atom]) continue;
            lastValues[atom] = value;
            for (uint32_t id : rules.allOccurrences(atom)) {
                if (changedRound_[id] == round_) continue;
                changedRound_[id] = round_;
                changedRules_.push_back(id);
            }
        }
        xAtoms_.resize(count);
        xCount_ = count;
        for (uint32_t id : changedRules_)
            standRule(id);
    }

    if (found) {
        startWaitingPass(rules.size());
        founded_.clear();
        // A rule's count starts at its candidates when the first of them
        // leaves X in this pass.
        for (uint32_t seed : seeds_) {
            const GROUND_ATOM head = standing_[seed].head;
            if (!inX_[head]) continue;
            inX_[head] = 0;
            --xCount_;
            founded_.push_back(head);
            while (!founded_.empty()) {
                const GROUND_ATOM next = founded_.back();
                founded_.pop_back();
                for (uint32_t id : rules.positiveOccurrences(next)) {
                    const RULE_STANDING& standing = standing_[id];
                    if (!standing.founds) continue;
                    if (waitingStamp_[id] != stamp_) {
                        waitingStamp_[id] = stamp_;
                        waitingCount_[id] = standing.candidates;
                    }
                    if (--waitingCount_[id] > 0 || !inX_[standing.head]) continue;
                    inX_[standing.head] = 0;
                    --xCount_;
                    founded_.push_back(standing.head);
                }
            }
        }
    }

    clauseRules_.clear();
    if (xCount_ == 0) return;
    // Written through a pointer: a push_back per rule costs more than the
    // test itself on programs with many checks.
    clauseRules_.resize(rules.size());
    uint32_t* entries = clauseRules_.data();
    size_t yielding = 0;
    for (size_t word = 0; word < yieldingRules_.size(); ++word) {
        for (uint64_t bits = yieldingRules_[word]; bits != 0; bits &= bits - 1)
            entries[yielding++] = static_cast<uint32_t>(word * 64 + std::countr_zero(bits));
    }
    clauseRules_.resize(yielding);
}

void MODEL_CHECKER::fillX() {
    const auto atomCount = static_cast<GROUND_ATOM>(values_.size());
    xAtoms_.resize(atomCount);
    GROUND_ATOM* xAtoms = xAtoms_.data();
    uint8_t* inX = inX_.data();
    uint32_t count = 0;
    for (GROUND_ATOM atom = 0; atom < atomCount; ++atom) {
        const bool candidate = isCandidate(atom);
        inX[atom] = candidate;
        xAtoms[count] = atom;
        count += candidate;
    }
    xAtoms_.resize(count);
    xCount_ = count;
}

void MODEL_CHECKER::forgetChangedClauses() {
    const CHECK_RULES& rules = checkRules_;
    const size_t atomCount = values_.size();
    const uint64_t version = satEngine_.keptModelsVersion();
    if (!clausesInStep_ || standingRenewed_ || lastInX_.size() != atomCount ||
        clauseKnown_.size() != rules.size() || version != clausesModelsVersion_) {
        clauseKnown_.assign(rules.size(), UNKNOWN_CLAUSE);
        clauseBits_.resize(rules.size());
        lastInX_.assign(inX_.begin(), inX_.begin() + static_cast<std::ptrdiff_t>(atomCount));
        clausesModelsVersion_ = version;
        return;
    }
    for (uint32_t id : changedRules_)
        clauseKnown_[id] = UNKNOWN_CLAUSE;
    // Eight marks at a time: X changes in few atoms between checks.
    const uint8_t* inX = inX_.data();
    uint8_t* lastInX = lastInX_.data();
    for (size_t first = 0; first < atomCount; first += 8) {
        const size_t end = std::min(first + 8, atomCount);
        if (end - first == 8) {
            uint64_t now = 0;
            uint64_t last = 0;
            std::memcpy(&now, inX + first, 8);
            std::memcpy(&last, lastInX + first, 8);
            if (now == last) continue;
        }
        for (size_t atom = first; atom < end; ++atom) {
            if (inX[atom] == lastInX[atom]) continue;
            lastInX[atom] = inX[atom];
            for (uint32_t id : rules.allOccurrences(static_cast<GROUND_ATOM>(atom)))
                clauseKnown_[id] = UNKNOWN_CLAUSE;
        }
    }
}

} // namespace qor
