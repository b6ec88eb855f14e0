// The quick search of the satisfiability engine: most clause sets the model
// checker hands over have a model that plain unit propagation finds after a
// few conflicts, or a small search tree refutes them, at a fraction of the
// cost of a look-ahead round. It branches in a fixed order made once after
// loading: variables by their weight in the active clauses (short clauses
// count most), each first on the side of its heavier literal. Both of its
// definite answers are exact: a model it reaches satisfies every clause, and
// a search tree it exhausts leaves no assignment untried (a pure literal
// stands for both of its values). When its conflict
// budget runs out it restores the state after loading, and the full search
// starts from there.
#include "checking/sat_engine.hpp"

#include <algorithm>

namespace qor {

SAT_ENGINE::QuickResult SAT_ENGINE::searchQuickly() {
    if (quickConflicts_ == 0) return QUICK_UNDECIDED;
    const MARK loaded = mark();
    uint32_t conflicts = 0;
    orderForQuickSearch();
    while (activeCount_ > 0) {
        const uint32_t literal = quickBranchLiteral();
        const uint32_t variable = variableOf(literal);
        // A pure literal is set without a decision: it only satisfies
        // clauses, so it cannot conflict, and a model of the other side
        // stays a model with it. The branch where a literal is set when no
        // clause needs it, next to the one where its complement is, is
        // where most refutations would spend their time.
        if (!hasActiveOccurrence(complement(literal))) {
            assign(literal);
            continue;
        }
        if (!hasActiveOccurrence(literal)) {
            assign(complement(literal));
            continue;
        }
        decisions_.push_back(mark());
        alternative_[variable] = literal < variableCount_ ? 0 : 1;
        if (assignAndPropagate(literal)) continue;
        if (++conflicts > quickConflicts_) {
            for (const MARK& decision : decisions_)
                alternative_[trail_[decision.trail]] = -1;
            decisions_.clear();
            undoTo(loaded);
            return QUICK_UNDECIDED;
        }
        if (!backtrack()) return QUICK_NO_MODEL;
    }
    return QUICK_MODEL;
}

void SAT_ENGINE::orderForQuickSearch() {
    const uint32_t n = variableCount_;
    // Each free literal scores 2^(8 - length) per active clause it is in:
    // short clauses weigh most, as they are the ones close to a conflict.
    weight_.assign(2 * size_t{n}, 0);
    const auto clauseCount = static_cast<uint32_t>(active_.size());
    for (uint32_t c = 0; c < clauseCount; ++c) {
        if (!active_[c]) continue;
        const uint64_t w = length_[c] >= 8 ? 1 : uint64_t{256} >> length_[c];
        for (uint32_t literal : literalsOf(c)) {
            if (isFree(variableOf(literal))) weight_[literal] += w;
        }
    }
    quickOrder_.clear();
    for (uint32_t v = 0; v < n; ++v) {
        if (isFree(v)) quickOrder_.push_back(v);
    }
    // Ties keep the variable order; std::sort needs no buffer, unlike a
    // stable sort.
    std::sort(quickOrder_.begin(), quickOrder_.end(), [this, n](uint32_t a, uint32_t b) {
        const uint64_t weightA = weight_[a] + weight_[n + a];
        const uint64_t weightB = weight_[b] + weight_[n + b];
        return weightA != weightB ? weightA > weightB : a < b;
    });
}

bool SAT_ENGINE::hasActiveOccurrence(uint32_t literal) const {
    for (uint32_t c : occurrences(literal)) {
        if (active_[c]) return true;
    }
    return false;
}

uint32_t SAT_ENGINE::quickBranchLiteral() const {
    // Some active clause has a free literal, and its variable was free when
    // the order was made.
    const uint32_t n = variableCount_;
    for (uint32_t v : quickOrder_) {
        if (isFree(v)) return weight_[v] >= weight_[n + v] ? v : n + v;
    }
    return UINT32_MAX; // not reached
}

} // namespace qor
