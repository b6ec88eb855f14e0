// The quick search of the satisfiability engine: most clause sets the model
// checker hands over have a model that plain unit propagation finds after a
// few conflicts, at a fraction of the cost of a look-ahead round. It branches
// on the first free literal of the first shortest active clause. Both of its definite answers are
// exact: a model it reaches satisfies every clause, and a search tree it exhausts leaves no
// assignment untried. When its conflict budget runs out it restores the state
// after loading, and the full search starts from there.
#include "checking/sat_engine.hpp"

namespace qor {

SAT_ENGINE::QuickResult SAT_ENGINE::searchQuickly() {
    if (quickConflicts_ == 0) return QUICK_UNDECIDED;
    const MARK loaded = mark();
    uint32_t conflicts = 0;
    while (activeCount_ > 0) {
        const uint32_t literal = quickBranchLiteral();
        const uint32_t variable = variableOf(literal);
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

uint32_t SAT_ENGINE::quickBranchLiteral() const {
    // After propagation every active clause has at least two free literals,
    // so the first active binary clause is a shortest one.
    const auto clauseCount = static_cast<uint32_t>(active_.size());
    uint32_t best = 0;
    uint32_t bestLength = UINT32_MAX;
    for (uint32_t c = 0; c < clauseCount && bestLength > 2; ++c) {
        if (active_[c] && length_[c] < bestLength) {
            best = c;
            bestLength = length_[c];
        }
    }
    for (uint32_t literal : literalsOf(best)) {
        if (isFree(variableOf(literal))) return literal;
    }
    return UINT32_MAX; // not reached: an active clause has a free literal
}

} // namespace qor
