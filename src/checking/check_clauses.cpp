// The check clauses over the candidate set X: a variable is true when its
// atom belongs to the unfounded set U sought. The covering clause demands an
// atom of U that a choice or a must-be-true resolution made true; each rule
// whose true head atoms all lie in X and whose body is not false demands that
// if all those head atoms are in U, a positive body atom is in U as well.
#include "checking/model_checker.hpp"

#include <algorithm>
#include <bit>

namespace qor {

bool MODEL_CHECKER::yieldsClause(const CHECK_RULES& rules, uint32_t entry) const {
    const uint32_t id = entry & ~BODY_UNCHECKED;
    // The founded pass checked the head atoms, and the body unless the
    // entry says otherwise; of the head atoms only their membership in X
    // may have changed since.
    for (GROUND_ATOM atom : rules.head(id)) {
        if (isTrueOrMustBeTrue(values_[atom]) && !inX_[atom])
            return false; // founded, so never in U: the rule holds
    }
    return !(entry & BODY_UNCHECKED) || !bodyIsFalse(rules, id);
}

bool MODEL_CHECKER::bodyIsFalse(const CHECK_RULES& rules, uint32_t id) const {
    for (GROUND_ATOM atom : rules.negativeBody(id)) {
        if (isTrueOrMustBeTrue(values_[atom])) return true;
    }
    for (GROUND_ATOM atom : rules.positiveBody(id)) {
        if (values_[atom] == FALSE) return true;
    }
    return false;
}

// Whether a true or must-be-true head atom of the rule lies outside X, so
// that the rule gives no clause; otherwise `satisfied` gains the kept models
// (bits per atom) in which a true head atom in X is false.
inline bool MODEL_CHECKER::headHolds(const CHECK_RULES& rules, uint32_t id, const MODEL_BITS* bits,
                                     MODEL_BITS& satisfied) const {
    for (GROUND_ATOM atom : rules.head(id)) {
        if (!isTrueOrMustBeTrue(values_[atom])) continue;
        if (!inX_[atom]) return true;
        satisfied |= ~bits[atom];
    }
    return false;
}

bool MODEL_CHECKER::unfoundedSetExists(const CHECK_RULES& rules, bool keptClauses) {
    statistics_.maxInnerAtoms = std::max(statistics_.maxInnerAtoms, xCount_);
    // Most tests are settled by a model the engine kept from an earlier
    // test; trying the kept models on the rules first spares building the
    // clauses for those. The same sweep drops the entries that yield no
    // clause, so that building the clauses afterwards reads only the rest.
    // The bits cover every atom of the rules (check).
    const MODEL_BITS* bits = satEngine_.keptModelBits().data();
    if (keptClauses && !allForgotten_) return unfoundedSetExistsKept(rules);
    MODEL_BITS models = 0;
    forEachInX([&](GROUND_ATOM atom) {
        if (covers(atom)) models |= bits[atom];
    });
    if (keptClauses) {
        allForgotten_ = false;
        forgotten_.clear();
        listYieldingRules();
    }
    size_t yielding = 0;
    // Local pointers: the entries written back could otherwise alias the
    // kept bits for the compiler, which would reload them every time.
    uint32_t* entries = clauseRules_.data();
    const size_t entryCount = clauseRules_.size();
    const uint8_t* known = clauseKnown_.data();
    const MODEL_BITS* keptBits = clauseBits_.data();
    for (size_t i = 0; i < entryCount; ++i) {
        const uint32_t entry = entries[i];
        // As yieldsClause, with the head atoms read once for both.
        const uint32_t id = entry & ~BODY_UNCHECKED;
        if (keptClauses && known[id] != UNKNOWN_CLAUSE) {
            if (known[id] == NO_CLAUSE) continue;
            entries[yielding++] = id;
            models &= keptBits[id];
            continue;
        }
        MODEL_BITS satisfied = 0;
        const bool holds = headHolds(rules, id, bits, satisfied);
        if (holds || ((entry & BODY_UNCHECKED) && bodyIsFalse(rules, id))) {
            if (keptClauses) clauseKnown_[id] = NO_CLAUSE;
            continue;
        }
        entries[yielding++] = id;
        // The models the clause leaves are those it holds in; once all of
        // them are found the remaining literals do not matter, unless the
        // clause is kept for later checks.
        if (!keptClauses && (satisfied & models) == models) continue;
        for (GROUND_ATOM atom : rules.positiveBody(id)) {
            if (inX_[atom]) satisfied |= bits[atom];
        }
        models &= satisfied;
        if (keptClauses) knowClause(id, satisfied);
    }
    clauseRules_.resize(yielding);
    // Without any rule clause nothing supports X: X itself is unfounded.
    if (yielding == 0) return true;
    if (models != 0) {
        satEngine_.usedModels(models);
        return true;
    }
    if (keptClauses) {
        renewStoredClauseIds();
        size_t toBuild = 0;
        storedClauses_.clear();
        for (uint32_t id : clauseRules_) {
            if (storedClauseOf_[id] != SAT_ENGINE::NO_STORED_CLAUSE) {
                storedClauses_.push_back(storedClauseOf_[id]);
            } else {
                clauseRules_[toBuild++] = id;
            }
        }
        clauseRules_.resize(toBuild);
    }
    return satisfiableClauses(rules, keptClauses);
}

void MODEL_CHECKER::renewStoredClauseIds() {
    if (storedClauseEpoch_ == satEngine_.databaseEpoch()) return;
    std::fill(storedClauseOf_.begin(), storedClauseOf_.end(), SAT_ENGINE::NO_STORED_CLAUSE);
    storedClauseEpoch_ = satEngine_.databaseEpoch();
}

bool MODEL_CHECKER::unfoundedSetExistsKept(const CHECK_RULES& rules) {
    // Only the rules forgotten since the last check may have changed.
    const MODEL_BITS* bits = satEngine_.keptModelBits().data();
    for (uint32_t id : forgotten_) {
        if (!standing_[id].yields || clauseKnown_[id] != UNKNOWN_CLAUSE) continue;
        MODEL_BITS satisfied = 0;
        const bool holds = headHolds(rules, id, bits, satisfied);
        if (holds) {
            clauseKnown_[id] = NO_CLAUSE;
            continue;
        }
        for (GROUND_ATOM atom : rules.positiveBody(id)) {
            if (inX_[atom]) satisfied |= bits[atom];
        }
        knowClause(id, satisfied);
    }
    forgotten_.clear();
    if (knownClauses_ == 0) return true;
    // A kept model in which every known clause holds settles the test when
    // the covering clause holds in it too: an atom of X that covers is true
    // there. The first such atom ends the look.
    const MODEL_BITS unmissed = ~missedModels();
    MODEL_BITS settling = 0;
    if (unmissed != 0 && anyInX([&](GROUND_ATOM atom) {
            settling = bits[atom] & unmissed;
            return settling != 0 && covers(atom);
        })) {
        satEngine_.usedModels(settling);
        return true;
    }
    // Every rule whose clause is known yields; those whose clause the engine
    // stored are named by its id, the others left in clauseRules_ to build.
    // Written through pointers, as in listYieldingRules.
    renewStoredClauseIds();
    clauseRules_.resize(rules.size());
    storedClauses_.resize(rules.size());
    uint32_t* entries = clauseRules_.data();
    uint32_t* stored = storedClauses_.data();
    const uint32_t* storedOf = storedClauseOf_.data();
    size_t toBuild = 0;
    size_t storedCount = 0;
    for (size_t word = 0; word < knownRules_.size(); ++word) {
        for (uint64_t bits = knownRules_[word]; bits != 0; bits &= bits - 1) {
            const auto id = static_cast<uint32_t>(word * 64 + std::countr_zero(bits));
            if (storedOf[id] != SAT_ENGINE::NO_STORED_CLAUSE) {
                stored[storedCount++] = storedOf[id];
            } else {
                entries[toBuild++] = id;
            }
        }
    }
    clauseRules_.resize(toBuild);
    storedClauses_.resize(storedCount);
    return satisfiableClauses(rules, true);
}

bool MODEL_CHECKER::satisfiableClauses(const CHECK_RULES& rules, bool keptClauses) {
    ruleClauses_.clear();
    constraintClauses_.clear();
    forEachInX([&](GROUND_ATOM atom) {
        if (covers(atom)) ruleClauses_.addPositive(atom);
    });
    ruleClauses_.closeClause();
    if (!keptClauses) storedClauses_.clear();
    builtRules_.clear();
    for (uint32_t id : clauseRules_) {
        // The positive body atoms in X go straight into the rule-like set;
        // a rule without any yields a constraint-like clause instead.
        uint32_t positives = 0;
        for (GROUND_ATOM atom : rules.positiveBody(id)) {
            if (!inX_[atom]) continue;
            ruleClauses_.addPositive(atom);
            ++positives;
        }
        CLAUSE_SET& clauses = positives == 0 ? constraintClauses_ : ruleClauses_;
        for (GROUND_ATOM atom : rules.head(id)) {
            if (isTrueOrMustBeTrue(values_[atom])) clauses.addNegative(atom);
        }
        if (keptClauses)
            builtRules_.push_back({id, positives == 0
                                           ? CONSTRAINT_CLAUSE | constraintClauses_.size()
                                           : ruleClauses_.size()});
        clauses.closeClause();
    }
    const bool satisfiable = runSatisfiabilityTest();
    if (keptClauses && storedClauseEpoch_ == satEngine_.databaseEpoch()) {
        const std::span<const uint32_t> ids = satEngine_.storedClauseIds();
        for (const BUILT_RULE& built : builtRules_) {
            const uint32_t clause = built.clause & CONSTRAINT_CLAUSE
                                        ? ruleClauses_.size() + (built.clause & ~CONSTRAINT_CLAUSE)
                                        : built.clause;
            storedClauseOf_[built.rule] = ids[clause];
        }
    }
    return satisfiable;
}

} // namespace qor
