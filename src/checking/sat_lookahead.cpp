// Choice of the branching variable of the satisfiability engine: pure
// literals, failed-literal look-ahead in three widening rounds (variables
// with many binary occurrences, then with some, then all), a second-level
// failed-literal test on the clauses a strong look-ahead made binary, and
// the product rule over both sides' measures.
#include "checking/sat_engine.hpp"

#include <algorithm>

namespace qor {

namespace {

// Fewer candidates than this after a round widen the set of variables
// looked ahead on.
constexpr size_t ENOUGH_CANDIDATES = 10;

// Caps a measure so that the product rule cannot overflow 64 bits.
uint64_t capped(uint64_t weight) {
    return std::min<uint64_t>(weight, uint64_t{1} << 26);
}

} // namespace

bool SAT_ENGINE::choose() {
    if (!assignPureLiterals()) return false;
    const uint32_t n = variableCount_;
    mostShortened_ = 0;
    candidates_.clear();
    auto round = [&](auto wanted, Measure measure) {
        for (uint32_t v = 0; v < n && activeCount_ > 0; ++v) {
            if (!isFree(v) || !wanted(binaryCount_[v], binaryCount_[n + v])) continue;
            if (lookAhead(v, measure) == FAILED) return false;
        }
        return true;
    };
    if (!round([](uint32_t pos, uint32_t neg) { return pos > 0 && neg > 0 && pos + neg > 3; },
               SHORTENED_CLAUSES))
        return false;
    if (candidates_.size() < ENOUGH_CANDIDATES) {
        candidates_.clear();
        if (!round([](uint32_t pos,
                      uint32_t neg) { return pos > 0 && neg > 0 && (pos > 1 || neg > 1); },
                   BINARY_WEIGHT))
            return false;
    }
    if (candidates_.size() < ENOUGH_CANDIDATES) {
        candidates_.clear();
        if (!round([](uint32_t, uint32_t) { return true; }, SHORTENED_CLAUSES)) return false;
    }
    return activeCount_ == 0 || decide();
}

bool SAT_ENGINE::assignPureLiterals() {
    const uint32_t n = variableCount_;
    for (uint32_t v = 0; v < n; ++v) {
        if (!isFree(v)) continue;
        for (uint32_t literal : {v, n + v}) {
            uint32_t binary = 0;
            uint32_t longer = 0;
            for (uint32_t c : occurrences(literal)) {
                if (!active_[c]) continue;
                if (length_[c] == 2) {
                    ++binary;
                } else {
                    ++longer;
                }
            }
            binaryCount_[literal] = binary;
            longerCount_[literal] = longer;
        }
        // A literal without active occurrences can be given up: setting its
        // variable the other way only satisfies clauses.
        if (binaryCount_[n + v] + longerCount_[n + v] == 0) {
            if (!assignAndPropagate(v)) return false;
        } else if (binaryCount_[v] + longerCount_[v] == 0) {
            if (!assignAndPropagate(n + v)) return false;
        }
    }
    return true;
}

SAT_ENGINE::LookAhead SAT_ENGINE::lookAhead(uint32_t variable, Measure measure) {
    const uint32_t negative = variableCount_ + variable;
    uint64_t positiveWeight = 0;
    uint64_t negativeWeight = 0;
    // A side that fails forces the other one under the current assignment.
    if (!probe(variable, measure, positiveWeight))
        return assignAndPropagate(negative) ? FORCED : FAILED;
    if (!probe(negative, measure, negativeWeight))
        return assignAndPropagate(variable) ? FORCED : FAILED;
    weight_[variable] = positiveWeight;
    weight_[negative] = negativeWeight;
    candidates_.push_back(variable);
    return CANDIDATE;
}

bool SAT_ENGINE::probe(uint32_t literal, Measure measure, uint64_t& weight) {
    const MARK before = mark();
    newBinary_.clear();
    trackNewBinary_ = true;
    bool consistent = assignAndPropagate(literal);
    trackNewBinary_ = false;
    if (consistent) {
        const uint64_t shortened = shortened_.size() - before.shortened;
        weight = measure == SHORTENED_CLAUSES ? shortened : binaryWeight();
        // A side that shortens very many clauses is worth a deeper test:
        // its new binary clauses may hide a conflict of this side.
        if (shortened > variableCount_ / 6 && shortened > mostShortened_)
            consistent = probeNewBinaryClauses(newBinary_.size());
        mostShortened_ = std::max(mostShortened_, shortened);
    }
    undoTo(before);
    return consistent;
}

bool SAT_ENGINE::probeNewBinaryClauses(size_t newBinaryEnd) {
    for (size_t i = 0; i < newBinaryEnd; ++i) {
        const uint32_t c = newBinary_[i];
        for (uint32_t literal : literalsOf(c)) {
            if (!active_[c]) break;
            if (!isFree(variableOf(literal))) continue;
            const MARK before = mark();
            const bool fails = !assignAndPropagate(literal);
            undoTo(before);
            if (fails && !assignAndPropagate(complement(literal))) return false;
        }
    }
    return true;
}

uint64_t SAT_ENGINE::binaryWeight() const {
    uint64_t weight = 0;
    for (uint32_t c : newBinary_) {
        if (!active_[c] || length_[c] != 2) continue;
        for (uint32_t literal : literalsOf(c)) {
            if (isFree(variableOf(literal))) weight += binaryCount_[literal];
        }
    }
    return weight;
}

bool SAT_ENGINE::decide() {
    const uint32_t n = variableCount_;
    uint32_t best = UINT32_MAX;
    uint64_t bestScore = 0;
    for (uint32_t v : candidates_) {
        if (!isFree(v)) continue;
        const uint64_t positive = capped(weight_[v]);
        const uint64_t negative = capped(weight_[n + v]);
        const uint64_t score = negative * positive * 1024 + negative + positive + 1;
        if (score > bestScore) {
            bestScore = score;
            best = v;
        }
    }
    // Without a candidate the forced assignments of this round made the
    // progress; the search loop chooses again.
    if (best == UINT32_MAX) return true;
    decisions_.push_back(mark());
    alternative_[best] = 0;
    return assignAndPropagate(best);
}

} // namespace qor
