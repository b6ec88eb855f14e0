// The search core of the satisfiability engine: loading the clauses, unit
// propagation over clause lengths, and chronological backtracking. Clauses
// are never visited for watching: a clause is satisfied or shortened only
// through the occurrence lists of the literal just assigned, and both changes
// are pushed on stacks so that a mark restores them.
#include "checking/sat_engine.hpp"

#include <algorithm>
#include <cassert>

namespace qor {

bool SAT_ENGINE::satisfiable(const CLAUSE_SET& ruleClauses, const CLAUSE_SET& constraintClauses,
                             bool keptModelsTried, std::span<const uint32_t> storedClauses) {
    const bool result = answer(ruleClauses, constraintClauses, keptModelsTried, storedClauses);
    // Only between tests, so that the ids a test named stay valid during it.
    if (databaseFull()) forgetDatabase();
    return result;
}

bool SAT_ENGINE::answer(const CLAUSE_SET& ruleClauses, const CLAUSE_SET& constraintClauses,
                        bool keptModelsTried, std::span<const uint32_t> storedClauses) {
    clauseIds_.assign(size_t{ruleClauses.size()} + constraintClauses.size(), NO_STORED_CLAUSE);
    storedCopy_.clear();
    if (!keptModelsTried) {
        copyStoredClauses(storedClauses);
        const MODEL_BITS models = modelsSatisfying(
            storedCopy_,
            modelsSatisfying(constraintClauses, modelsSatisfying(ruleClauses, ~MODEL_BITS{0})));
        if (models != 0) {
            usedModels(models);
            return true;
        }
    }
    switch (searchPersistently(ruleClauses, constraintClauses, storedClauses)) {
    case SEARCH_MODEL:
        keepModel(modelAtoms_);
        return true;
    case SEARCH_NO_MODEL:
        return false;
    case SEARCH_UNDECIDED:
        break;
    }
    if (keptModelsTried) copyStoredClauses(storedClauses);
    if (!load({&ruleClauses, &constraintClauses, &storedCopy_})) return false;
    while (activeCount_ > 0) {
        // Every assignment is propagated at once, so no unit clause is
        // pending here; only a conflict leaves the loop body early.
        if (!choose() && !backtrack()) return false;
    }
    modelAtoms_.clear();
    for (uint32_t v = 0; v < variableCount_; ++v) {
        if (value_[v] == 1) modelAtoms_.push_back(atomOfVariable_[v]);
    }
    keepModel(modelAtoms_);
    return true;
}

bool SAT_ENGINE::load(std::initializer_list<const CLAUSE_SET*> clauseSets) {
    // Only the atoms of the previous test have a variable number: resetting
    // them keeps the cost of a test independent of the size of the atom table.
    for (GROUND_ATOM atom : atomOfVariable_)
        variableOfAtom_[atom] = NO_VARIABLE;
    atomOfVariable_.clear();
    for (const CLAUSE_SET* clauses : clauseSets)
        collectVariables(*clauses);
    std::sort(atomOfVariable_.begin(), atomOfVariable_.end());
    variableCount_ = static_cast<uint32_t>(atomOfVariable_.size());
    for (uint32_t v = 0; v < variableCount_; ++v)
        variableOfAtom_[atomOfVariable_[v]] = v;
    const uint32_t n = variableCount_;

    literals_.clear();
    clauseStart_.assign(1, 0);
    for (const CLAUSE_SET* clauses : clauseSets)
        loadClauses(*clauses);
    const auto clauseCount = static_cast<uint32_t>(clauseStart_.size() - 1);

    // Occurrence lists by counting sort over the literal codes.
    occurrenceStart_.assign(2 * size_t{n} + 1, 0);
    for (uint32_t literal : literals_)
        ++occurrenceStart_[literal + 1];
    for (size_t i = 1; i < occurrenceStart_.size(); ++i)
        occurrenceStart_[i] += occurrenceStart_[i - 1];
    occurrences_.resize(literals_.size());
    binaryCount_.assign(2 * size_t{n}, 0); // reused as fill positions
    for (uint32_t c = 0; c < clauseCount; ++c) {
        for (uint32_t literal : literalsOf(c))
            occurrences_[occurrenceStart_[literal] + binaryCount_[literal]++] = c;
    }
    binaryCount_.assign(2 * size_t{n}, 0);
    longerCount_.assign(2 * size_t{n}, 0);
    weight_.assign(2 * size_t{n}, 0);

    value_.assign(n, -1);
    alternative_.assign(n, -1);
    active_.assign(clauseCount, 1);
    length_.resize(clauseCount);
    activeCount_ = clauseCount;
    trail_.clear();
    decisions_.clear();
    satisfied_.clear();
    shortened_.clear();
    units_.clear();
    unitHead_ = 0;
    newBinary_.clear();
    trackNewBinary_ = false;

    for (uint32_t c = 0; c < clauseCount; ++c) {
        length_[c] = clauseStart_[c + 1] - clauseStart_[c];
        if (length_[c] == 0) return false;
        if (length_[c] == 1) units_.push_back(c);
    }
    return propagate();
}

void SAT_ENGINE::collectVariables(const CLAUSE_SET& clauses) {
    const std::span<const GROUND_ATOM> atoms = clauses.atoms();
    GROUND_ATOM largest = 0;
    for (GROUND_ATOM atom : atoms)
        largest = std::max(largest, atom);
    if (!atoms.empty() && largest >= variableOfAtom_.size())
        variableOfAtom_.resize(largest + size_t{1}, NO_VARIABLE);
    uint32_t* variableOfAtom = variableOfAtom_.data();
    for (GROUND_ATOM atom : atoms) {
        if (variableOfAtom[atom] != NO_VARIABLE) continue;
        variableOfAtom[atom] = 0; // numbered once all atoms are known
        atomOfVariable_.push_back(atom);
    }
}

void SAT_ENGINE::loadClauses(const CLAUSE_SET& clauses) {
    // Written through pointers into arrays sized beforehand: a push_back
    // per literal costs more than the translation.
    const size_t first = literals_.size();
    literals_.resize(first + clauses.atoms().size());
    uint32_t* literals = literals_.data() + first;
    const uint32_t* variableOfAtom = variableOfAtom_.data();
    for (uint32_t c = 0; c < clauses.size(); ++c) {
        for (GROUND_ATOM atom : clauses.positive(c))
            *literals++ = variableOfAtom[atom];
        for (GROUND_ATOM atom : clauses.negative(c))
            *literals++ = variableCount_ + variableOfAtom[atom];
        clauseStart_.push_back(static_cast<uint32_t>(literals - literals_.data()));
    }
}

bool SAT_ENGINE::assign(uint32_t literal) {
    const uint32_t variable = variableOf(literal);
    assert(isFree(variable));
    value_[variable] = literal < variableCount_ ? 1 : 0;
    trail_.push_back(variable);
    for (uint32_t c : occurrences(literal)) {
        if (!active_[c]) continue;
        active_[c] = 0;
        --activeCount_;
        satisfied_.push_back(c);
    }
    for (uint32_t c : occurrences(complement(literal))) {
        if (!active_[c]) continue;
        shortened_.push_back(c);
        const uint32_t length = --length_[c];
        if (length == 0) return false;
        if (length == 1) units_.push_back(c);
        if (length == 2 && trackNewBinary_) newBinary_.push_back(c);
    }
    return true;
}

bool SAT_ENGINE::propagate() {
    while (unitHead_ < units_.size()) {
        const uint32_t c = units_[unitHead_++];
        if (!active_[c]) continue;
        // An active clause of length 1 has exactly one literal that is not
        // false, and it is not true either.
        for (uint32_t literal : literalsOf(c)) {
            if (!isFree(variableOf(literal))) continue;
            if (!assign(literal)) {
                units_.clear();
                unitHead_ = 0;
                return false;
            }
            break;
        }
    }
    units_.clear();
    unitHead_ = 0;
    return true;
}

SAT_ENGINE::MARK SAT_ENGINE::mark() const {
    return {static_cast<uint32_t>(trail_.size()), static_cast<uint32_t>(satisfied_.size()),
            static_cast<uint32_t>(shortened_.size())};
}

void SAT_ENGINE::undoTo(const MARK& mark) {
    for (size_t i = satisfied_.size(); i > mark.satisfied; --i)
        active_[satisfied_[i - 1]] = 1;
    activeCount_ += static_cast<uint32_t>(satisfied_.size() - mark.satisfied);
    satisfied_.resize(mark.satisfied);
    for (size_t i = shortened_.size(); i > mark.shortened; --i)
        ++length_[shortened_[i - 1]];
    shortened_.resize(mark.shortened);
    for (size_t i = trail_.size(); i > mark.trail; --i)
        value_[trail_[i - 1]] = -1;
    trail_.resize(mark.trail);
    units_.clear();
    unitHead_ = 0;
}

bool SAT_ENGINE::backtrack() {
    while (!decisions_.empty()) {
        const MARK decision = decisions_.back();
        decisions_.pop_back();
        const uint32_t variable = trail_[decision.trail];
        const int8_t alternative = alternative_[variable];
        undoTo(decision);
        if (alternative < 0) continue;
        // The second value is forced under the remaining decisions: it is
        // assigned at the enclosing level and has no alternative of its own.
        alternative_[variable] = -1;
        if (assignAndPropagate(alternative ? variable : variableCount_ + variable)) return true;
    }
    return false;
}

} // namespace qor
