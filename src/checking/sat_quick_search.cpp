// The quick search of the satisfiability engine: most clause sets the model
// checker hands over have a model that unit propagation finds after a few
// conflicts, or a short resolution proof refutes them, at a fraction of the
// cost of a look-ahead round. It is conflict-driven clause learning with
// backjumping over two watched literals per clause, working on its own copy
// of the assignment after loading, so that giving up leaves the loaded state
// to the full search untouched. It branches in a fixed order made once after
// loading: variables by their weight in the active clauses (short clauses
// count most), each first on the side of its heavier literal, or after a
// backjump on the side it had before. Both of its definite answers are
// exact: a model it reaches satisfies every clause, and a conflict without
// decisions refutes the set. Each learned clause records the clauses it was
// resolved from, so that a refutation marks only the loaded clauses it
// follows from.
#include "checking/sat_engine.hpp"

#include <algorithm>

namespace qor {

namespace {

// An entry of what a learned clause follows from that is not a clause but a
// variable assigned at level 0, whose assignment the clause relies on.
constexpr uint32_t LEVEL_ZERO_VARIABLE = uint32_t{1} << 31;

} // namespace

SAT_ENGINE::QuickResult SAT_ENGINE::searchQuickly() {
    if (quickConflicts_ == 0) return QUICK_UNDECIDED;
    const uint32_t n = variableCount_;
    orderForQuickSearch();
    quickValue_.resize(2 * size_t{n});
    for (uint32_t v = 0; v < n; ++v) {
        quickValue_[v] = value_[v];
        quickValue_[n + v] = value_[v] < 0 ? -1 : static_cast<int8_t>(1 - value_[v]);
    }
    quickLevel_.assign(n, 0);
    quickPhase_.assign(n, -1);
    quickReason_.assign(reason_.begin(), reason_.end());
    seen_.assign(n, 0);
    quickTrail_.clear();
    quickLevelStart_.clear();
    quickHead_ = 0;
    quickNext_ = 0;
    learnedFrom_.clear();
    learnedFromStart_.assign(1, 0);
    watchActiveClauses();
    uint32_t conflicts = 0;
    for (;;) {
        const uint32_t conflict = propagateWatches();
        if (conflict != NO_CLAUSE) {
            if (quickLevelStart_.empty()) {
                markRefutation(conflict);
                return QUICK_NO_MODEL;
            }
            if (++conflicts > quickConflicts_) return QUICK_UNDECIDED;
            learnFrom(conflict);
            continue;
        }
        const auto orderSize = static_cast<uint32_t>(quickOrder_.size());
        while (quickNext_ < orderSize && quickValue_[quickOrder_[quickNext_]] >= 0)
            ++quickNext_;
        if (quickNext_ == orderSize) {
            // Every variable of an active clause has a value and no clause
            // is false, so every clause is satisfied.
            std::copy_n(quickValue_.begin(), n, value_.begin());
            return QUICK_MODEL;
        }
        const uint32_t v = quickOrder_[quickNext_];
        quickLevelStart_.push_back(static_cast<uint32_t>(quickTrail_.size()));
        // A variable undone by a backjump takes its last value again, so
        // that the search resumes the part of the assignment the conflict
        // did not concern; a new one goes to the side of its heavier literal.
        const int8_t phase = quickPhase_[v];
        const bool positive = phase >= 0 ? phase == 1 : weight_[v] >= weight_[n + v];
        assignQuickly(positive ? v : n + v, NO_CLAUSE);
    }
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
    // A free variable in no active clause needs no value. The others are
    // sorted by one key each: the complement of the weight (capped to 32
    // bits) above the variable, so that ties keep the variable order.
    quickSortKeys_.clear();
    for (uint32_t v = 0; v < n; ++v) {
        const uint64_t weight = weight_[v] + weight_[n + v];
        if (!isFree(v) || weight == 0) continue;
        quickSortKeys_.push_back(
            (uint64_t{UINT32_MAX} - std::min<uint64_t>(weight, UINT32_MAX)) << 32 | v);
    }
    std::sort(quickSortKeys_.begin(), quickSortKeys_.end());
    quickOrder_.resize(quickSortKeys_.size());
    quickPosition_.resize(n);
    for (uint32_t i = 0; i < quickOrder_.size(); ++i) {
        quickOrder_[i] = static_cast<uint32_t>(quickSortKeys_[i]);
        quickPosition_[quickOrder_[i]] = i;
    }
}

void SAT_ENGINE::watchActiveClauses() {
    // An active clause after loading is not satisfied and has at least two
    // literals that are not false: those are free, and the first two of them
    // are watched. Satisfied clauses stay satisfied at level 0.
    const auto clauseCount = static_cast<uint32_t>(active_.size());
    loadedClauseCount_ = clauseCount;
    quickLiterals_.assign(literals_.begin(), literals_.end());
    quickStart_.assign(clauseStart_.begin(), clauseStart_.end());
    if (watches_.size() < 2 * size_t{variableCount_}) watches_.resize(2 * size_t{variableCount_});
    for (size_t literal = 0; literal < 2 * size_t{variableCount_}; ++literal)
        watches_[literal].clear();
    for (uint32_t c = 0; c < clauseCount; ++c) {
        if (!active_[c]) continue;
        const std::span<uint32_t> literals = quickLiteralsOf(c);
        size_t free = 0;
        for (size_t i = 0; i < literals.size() && free < 2; ++i) {
            if (isFree(variableOf(literals[i]))) std::swap(literals[free++], literals[i]);
        }
        const uint32_t watched = literals.size() == 2 ? c | BINARY_WATCH : c;
        watches_[literals[0]].push_back({watched, literals[1]});
        watches_[literals[1]].push_back({watched, literals[0]});
    }
}

uint32_t SAT_ENGINE::propagateWatches() {
    while (quickHead_ < quickTrail_.size()) {
        const uint32_t falseLiteral = complement(quickTrail_[quickHead_++]);
        std::vector<WATCH>& watches = watches_[falseLiteral];
        size_t kept = 0;
        for (size_t i = 0; i < watches.size(); ++i) {
            const WATCH watch = watches[i];
            if (quickTrue(watch.blocker)) {
                watches[kept++] = watch;
                continue;
            }
            if (watch.clause & BINARY_WATCH) {
                watches[kept++] = watch;
                const uint32_t clause = watch.clause & ~BINARY_WATCH;
                if (quickFalse(watch.blocker)) {
                    for (++i; i < watches.size(); ++i)
                        watches[kept++] = watches[i];
                    watches.resize(kept);
                    return clause;
                }
                assignQuickly(watch.blocker, clause);
                continue;
            }
            const std::span<uint32_t> literals = quickLiteralsOf(watch.clause);
            if (literals[0] == falseLiteral) std::swap(literals[0], literals[1]);
            const uint32_t other = literals[0];
            if (other != watch.blocker && quickTrue(other)) {
                watches[kept++] = {watch.clause, other};
                continue;
            }
            bool moved = false;
            for (size_t k = 2; k < literals.size(); ++k) {
                if (quickFalse(literals[k])) continue;
                std::swap(literals[1], literals[k]);
                watches_[literals[1]].push_back({watch.clause, other});
                moved = true;
                break;
            }
            if (moved) continue;
            watches[kept++] = {watch.clause, other};
            if (quickFalse(other)) {
                for (++i; i < watches.size(); ++i)
                    watches[kept++] = watches[i];
                watches.resize(kept);
                return watch.clause;
            }
            assignQuickly(other, watch.clause);
        }
        watches.resize(kept);
    }
    return NO_CLAUSE;
}

void SAT_ENGINE::learnFrom(uint32_t conflict) {
    // First unique implication point: resolve the conflict with the reasons
    // of its literals of the current level, latest first, until one such
    // literal is left. Literals false at level 0 are left out of the clause;
    // their reasons join the clauses it is resolved from.
    const auto level = static_cast<uint32_t>(quickLevelStart_.size());
    learnedLiterals_.assign(1, 0); // the asserting literal goes first
    uint32_t open = 0;
    uint32_t clause = conflict;
    uint32_t implied = NO_VARIABLE;
    size_t next = quickTrail_.size();
    for (;;) {
        learnedFrom_.push_back(clause);
        for (uint32_t literal : quickLiteralsOf(clause)) {
            const uint32_t v = variableOf(literal);
            if (v == implied || seen_[v]) continue;
            seen_[v] = 1;
            seenVariables_.push_back(v);
            if (quickLevel_[v] == level) {
                ++open;
            } else if (quickLevel_[v] > 0) {
                learnedLiterals_.push_back(literal);
            } else {
                learnedFrom_.push_back(LEVEL_ZERO_VARIABLE | v);
            }
        }
        do {
            --next;
        } while (!seen_[variableOf(quickTrail_[next])]);
        implied = variableOf(quickTrail_[next]);
        if (--open == 0) break;
        clause = quickReason_[implied];
    }
    learnedLiterals_[0] = complement(quickTrail_[next]);
    for (uint32_t v : seenVariables_)
        seen_[v] = 0;
    seenVariables_.clear();
    learnedFromStart_.push_back(static_cast<uint32_t>(learnedFrom_.size()));

    // Backjump to the highest level among the other literals, which is
    // watched second.
    uint32_t backLevel = 0;
    for (size_t i = 1; i < learnedLiterals_.size(); ++i) {
        const uint32_t literalLevel = quickLevel_[variableOf(learnedLiterals_[i])];
        if (literalLevel > backLevel) {
            backLevel = literalLevel;
            std::swap(learnedLiterals_[1], learnedLiterals_[i]);
        }
    }
    const auto learned = static_cast<uint32_t>(quickStart_.size() - 1);
    quickLiterals_.insert(quickLiterals_.end(), learnedLiterals_.begin(), learnedLiterals_.end());
    quickStart_.push_back(static_cast<uint32_t>(quickLiterals_.size()));
    backjumpTo(backLevel);
    if (learnedLiterals_.size() > 1) {
        const uint32_t watched = learnedLiterals_.size() == 2 ? learned | BINARY_WATCH : learned;
        watches_[learnedLiterals_[0]].push_back({watched, learnedLiterals_[1]});
        watches_[learnedLiterals_[1]].push_back({watched, learnedLiterals_[0]});
    }
    assignQuickly(learnedLiterals_[0], learned);
}

void SAT_ENGINE::backjumpTo(uint32_t level) {
    const uint32_t height = quickLevelStart_[level];
    for (size_t i = quickTrail_.size(); i > height; --i) {
        const uint32_t v = variableOf(quickTrail_[i - 1]);
        quickPhase_[v] = quickValue_[v];
        quickValue_[v] = -1;
        quickValue_[variableCount_ + v] = -1;
        quickNext_ = std::min(quickNext_, quickPosition_[v]);
    }
    quickTrail_.resize(height);
    quickHead_ = height;
    quickLevelStart_.resize(level);
}

void SAT_ENGINE::markRefutation(uint32_t conflict) {
    // The entries of cone_ are clauses whose derivation is needed (a loaded
    // clause needs nothing more; a learned one needs what it was resolved
    // from) and variables whose value at level 0 is needed (their reason,
    // and the values at level 0 of its other literals, which are false).
    startCone();
    learnedReached_.assign(quickStart_.size() - 1 - loadedClauseCount_, 0);
    auto needAllFalse = [this](uint32_t clause) {
        cone_.push_back(clause);
        for (uint32_t literal : quickLiteralsOf(clause))
            cone_.push_back(LEVEL_ZERO_VARIABLE | variableOf(literal));
    };
    needAllFalse(conflict);
    while (!cone_.empty()) {
        const uint32_t entry = cone_.back();
        cone_.pop_back();
        if (entry & LEVEL_ZERO_VARIABLE) {
            const uint32_t v = entry & ~LEVEL_ZERO_VARIABLE;
            if (coneStampOf_[v] == coneStamp_) continue;
            coneStampOf_[v] = coneStamp_;
            needAllFalse(quickReason_[v]);
        } else if (entry >= loadedClauseCount_) {
            const uint32_t k = entry - loadedClauseCount_;
            if (learnedReached_[k]) continue;
            learnedReached_[k] = 1;
            cone_.insert(cone_.end(), learnedFrom_.begin() + learnedFromStart_[k],
                         learnedFrom_.begin() + learnedFromStart_[k + 1]);
        } else {
            used_[entry] = 1;
        }
    }
}

} // namespace qor
