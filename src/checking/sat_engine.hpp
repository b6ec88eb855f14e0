// SAT_ENGINE: a Davis-Putnam-Logemann-Loveland search (unit propagation, pure
// literals, failed-literal look-ahead, product-rule branching) over clauses
// whose variables are ground atoms, and CLAUSE_SET, the flat clause store the
// model checker fills. The engine owns its work arrays and keeps them from one
// test to the next (they only grow); beyond them it keeps only the last few
// models it found and the clauses of its last few refutations, which it
// tries first on the next test.
#pragma once

#include "grounding/ground_program.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace qor {

// Clauses over ground atoms, each a list of positive atoms followed by a list
// of negative ones, in insertion order. A clause is built by adding its
// positive atoms, then its negative atoms, then closing it. Each clause
// carries a hash of its literals, summed while it is built, by which the
// engine finds a kept clause among those of a new test.
class CLAUSE_SET {
  public:
    void clear();
    // Inline: the model checker adds every literal of every check clause.
    void addPositive(GROUND_ATOM atom) { // before any addNegative
        atoms_.push_back(atom);
        openHash_ += literalHash(atom, false);
    }
    void addNegative(GROUND_ATOM atom) {
        if (openFirstNegative_ == UINT32_MAX)
            openFirstNegative_ = static_cast<uint32_t>(atoms_.size());
        atoms_.push_back(atom);
        openHash_ += literalHash(atom, true);
    }
    void closeClause() {
        const auto end = static_cast<uint32_t>(atoms_.size());
        firstNegative_.push_back(openFirstNegative_ == UINT32_MAX ? end : openFirstNegative_);
        start_.push_back(end);
        hashes_.push_back(openHash_);
        openFirstNegative_ = UINT32_MAX;
        openHash_ = 0;
    }

    // The hash of a clause: the sum of the hashes of its literals, so that
    // it is the same for the same literals in any order (equal clauses are
    // still compared atom for atom).
    static uint64_t literalHash(GROUND_ATOM atom, bool negative) {
        uint64_t hash = (uint64_t{atom} << 1 | uint64_t{negative}) * 0x9e3779b97f4a7c15;
        return hash ^ (hash >> 29);
    }
    static uint64_t clauseHash(std::span<const GROUND_ATOM> positive,
                               std::span<const GROUND_ATOM> negative) {
        uint64_t hash = 0;
        for (GROUND_ATOM atom : positive)
            hash += literalHash(atom, false);
        for (GROUND_ATOM atom : negative)
            hash += literalHash(atom, true);
        return hash;
    }

    uint32_t size() const { return static_cast<uint32_t>(firstNegative_.size()); }
    uint64_t hash(uint32_t clause) const { return hashes_[clause]; }
    // The atoms of all closed clauses, clause after clause.
    std::span<const GROUND_ATOM> atoms() const { return {atoms_.data(), start_.back()}; }
    std::span<const GROUND_ATOM> positive(uint32_t clause) const {
        return {atoms_.data() + start_[clause], firstNegative_[clause] - start_[clause]};
    }
    std::span<const GROUND_ATOM> negative(uint32_t clause) const {
        return {atoms_.data() + firstNegative_[clause],
                start_[clause + 1] - firstNegative_[clause]};
    }

  private:
    std::vector<GROUND_ATOM> atoms_;
    std::vector<uint32_t> start_{0};          // clause i is atoms_[start_[i], start_[i + 1])
    std::vector<uint32_t> firstNegative_;     // per closed clause
    std::vector<uint64_t> hashes_;            // per closed clause
    uint32_t openFirstNegative_ = UINT32_MAX; // first negative atom of the open clause, if any
    uint64_t openHash_ = 0;                   // of the literals of the open clause
};

class SAT_ENGINE {
  public:
    // Conflicts the quick search may meet before the full search takes over.
    static constexpr uint32_t DEFAULT_QUICK_CONFLICTS = 32;

    // `quickConflicts` bounds the quick search that runs before the full
    // search (0: none).
    explicit SAT_ENGINE(uint32_t quickConflicts = DEFAULT_QUICK_CONFLICTS)
        : quickConflicts_(quickConflicts) {}

    // Whether the rule-like clauses and the constraint-like clauses (read in
    // that order) have a common model. The variables are the atoms occurring
    // in the clauses, numbered in increasing atom order. A clause without
    // atoms makes the set unsatisfiable.
    // `keptModelsTried`: the caller found already that no kept model
    // satisfies the clauses (through keptModelBits), so they are not tried
    // again.
    bool satisfiable(const CLAUSE_SET& ruleClauses, const CLAUSE_SET& constraintClauses,
                     bool keptModelsTried = false);

    // Per ground atom, bit k set when the atom is true in kept model k. A
    // caller can settle a test by a kept model without building its
    // clauses: when some bit survives every clause, they are satisfiable.
    // The span covers at least the atoms announced through coverAtoms.
    std::span<const uint32_t> keptModelBits() const { return modelBits_; }
    // Changes whenever the kept models do.
    uint64_t keptModelsVersion() const { return keptModelsVersion_; }
    void coverAtoms(size_t atomCount) {
        if (modelBits_.size() < atomCount) modelBits_.resize(atomCount, 0);
    }

  private:
    // Stack heights before a decision or a look-ahead: undoing to a mark
    // frees the variables, reactivates the clauses and restores the lengths
    // recorded above it.
    struct MARK {
        uint32_t trail;
        uint32_t satisfied;
        uint32_t shortened;
    };
    // How a look-ahead measures a literal.
    enum Measure { SHORTENED_CLAUSES, BINARY_WEIGHT };
    // Outcome of the quick search.
    enum QuickResult { QUICK_MODEL, QUICK_NO_MODEL, QUICK_UNDECIDED };
    // Outcome of looking ahead on one variable.
    enum LookAhead { CANDIDATE, FORCED, FAILED };

    // The models of the last satisfiable tests (sat_last_model.cpp): checks
    // made one after the other often share one, and trying them first costs
    // a single pass over the clauses. modelsSatisfying narrows the set of
    // kept models `models` (one bit each) to those satisfying `clauses`.
    static constexpr uint32_t KEPT_MODELS = 32;
    uint32_t modelsSatisfying(const CLAUSE_SET& clauses, uint32_t models) const;
    void keepModel(); // the atoms of the variables now true, in place of the oldest

    // The last refutations (sat_kept_refutations.cpp): the clauses a refuted
    // test actually used (reasons of propagated literals and conflicting
    // clauses) are unsatisfiable on their own, so any later clause set that
    // contains them all is unsatisfiable too. keptRefutationApplies indexes
    // the clauses of the new test and looks the kept refutations up in it.
    static constexpr uint32_t KEPT_REFUTATIONS = 16;
    bool keptRefutationApplies(const CLAUSE_SET& ruleClauses, const CLAUSE_SET& constraintClauses);
    void keepRefutation(); // the clauses marked in used_, in place of the oldest

    // Search core (sat_engine.cpp).
    bool load(const CLAUSE_SET& ruleClauses, const CLAUSE_SET& constraintClauses);
    void collectVariables(const CLAUSE_SET& clauses);
    void loadClauses(const CLAUSE_SET& clauses);
    // Gives `literal` the value true; `reason` is the clause that forced it,
    // or NO_CLAUSE. False on a conflict.
    bool assign(uint32_t literal, uint32_t reason = NO_CLAUSE);
    // Marks in used_ the conflicting clause and, through the reasons of its
    // false literals, every clause the conflict follows from.
    void markConflictCone(uint32_t conflict);
    void startCone();                    // a new cone: no variable reached yet
    void reachInCone(uint32_t variable); // marks the reason of an assigned variable
    void markCone();  // marks the reasons behind the clauses in cone_, emptying it
    bool propagate(); // the pending unit clauses; false on a conflict
    bool assignAndPropagate(uint32_t literal) { return assign(literal) && propagate(); }
    bool backtrack(); // false when no decision with an alternative is left
    MARK mark() const;
    void undoTo(const MARK& mark);
    uint32_t variableOf(uint32_t literal) const {
        return literal < variableCount_ ? literal : literal - variableCount_;
    }
    uint32_t complement(uint32_t literal) const {
        return literal < variableCount_ ? literal + variableCount_ : literal - variableCount_;
    }
    bool isFree(uint32_t variable) const { return value_[variable] < 0; }
    std::span<const uint32_t> occurrences(uint32_t literal) const {
        return {occurrences_.data() + occurrenceStart_[literal],
                occurrenceStart_[literal + 1] - occurrenceStart_[literal]};
    }
    std::span<const uint32_t> literalsOf(uint32_t clause) const {
        return {literals_.data() + clauseStart_[clause],
                clauseStart_[clause + 1] - clauseStart_[clause]};
    }

    // A cheap search before the full one (sat_quick_search.cpp): conflict-
    // driven clause learning over two watched literals per clause, on its
    // own copy of the assignment after loading; gives up after
    // quickConflicts_ conflicts, leaving the loaded state to the full search.
    QuickResult searchQuickly();
    // The branching order of the quick search, in quickOrder_ and (for the
    // polarities) weight_.
    void orderForQuickSearch();
    void watchActiveClauses();
    // The conflicting clause, or NO_CLAUSE once every assignment is propagated.
    uint32_t propagateWatches();
    // Inline: propagateWatches assigns through it, and a call per
    // assignment costs as much as the assignment.
    void assignQuickly(uint32_t literal, uint32_t reason) {
        const uint32_t variable = variableOf(literal);
        quickValue_[literal] = 1;
        quickValue_[complement(literal)] = 0;
        quickLevel_[variable] = static_cast<uint32_t>(quickLevelStart_.size());
        quickReason_[variable] = reason;
        quickTrail_.push_back(literal);
    }
    // Learns the first-UIP clause of `conflict`, backjumps and asserts it.
    void learnFrom(uint32_t conflict);
    void backjumpTo(uint32_t level);
    // Marks in used_ the loaded clauses a conflict at level 0 follows from.
    void markRefutation(uint32_t conflict);
    bool quickTrue(uint32_t literal) const { return quickValue_[literal] == 1; }
    bool quickFalse(uint32_t literal) const { return quickValue_[literal] == 0; }
    std::span<uint32_t> quickLiteralsOf(uint32_t clause) {
        return {quickLiterals_.data() + quickStart_[clause],
                quickStart_[clause + 1] - quickStart_[clause]};
    }

    // Choice of the branching variable (sat_lookahead.cpp). False when the
    // current branch turned out to be inconsistent.
    bool choose();
    bool assignPureLiterals(); // recounts the occurrences of every free variable
    LookAhead lookAhead(uint32_t variable, Measure measure);
    bool probe(uint32_t literal, Measure measure, uint64_t& weight);
    bool probeNewBinaryClauses(size_t newBinaryEnd);
    uint64_t binaryWeight() const;
    bool decide(); // branches on the best candidate, true first

    uint32_t quickConflicts_;
    uint32_t variableCount_ = 0;
    uint32_t activeCount_ = 0; // clauses not yet satisfied

    static constexpr uint32_t NO_VARIABLE = UINT32_MAX;
    // The reason of an assignment no clause forced (a decision or a pure literal).
    static constexpr uint32_t NO_CLAUSE = UINT32_MAX;

    // Per ground atom: its variable, or NO_VARIABLE for atoms in no clause
    // of the current test. Sized to the largest atom seen so far.
    std::vector<uint32_t> variableOfAtom_;
    std::vector<GROUND_ATOM> atomOfVariable_; // the atoms of the current test, in order
    // Literal codes: v for the positive literal of variable v, n + v for the negative.
    std::vector<uint32_t> literals_; // clause literals, flat
    std::vector<uint32_t>
        clauseStart_;              // clause c is literals_[clauseStart_[c], clauseStart_[c + 1])
    std::vector<uint8_t> active_;  // per clause: 1 while not satisfied
    std::vector<uint32_t> length_; // per clause: literals not yet false
    std::vector<uint32_t> occurrenceStart_; // per literal, into occurrences_
    std::vector<uint32_t> occurrences_;     // clause indices, grouped by literal
    std::vector<int8_t> value_;             // per variable: -1 free, 0 false, 1 true
    std::vector<int8_t> alternative_;       // per variable: value still to try, -1 none
    std::vector<uint32_t> reason_; // per assigned variable: the clause that forced it, or NO_CLAUSE
    std::vector<uint32_t> binaryCount_; // per literal: active binary clauses containing it
    std::vector<uint32_t> longerCount_; // per literal: active longer clauses containing it
    std::vector<uint64_t>
        weight_; // per literal: look-ahead measure of the last round, or quick-search weight

    std::vector<uint32_t> trail_;     // assigned variables in order
    std::vector<MARK> decisions_;     // per open decision: heights before it
    std::vector<uint32_t> satisfied_; // clauses satisfied, in order
    std::vector<uint32_t> shortened_; // clauses whose length was decremented, in order
    std::vector<uint32_t> units_;     // clauses whose length became 1
    size_t unitHead_ = 0;             // next unit clause to propagate

    // Per ground atom: bit k set when the atom is true in kept model k (the
    // atoms beyond the end are false in all of them); keptModelAtoms_[k]
    // lists the atoms of model k. A slot never filled is the empty model.
    std::vector<uint32_t> modelBits_;
    std::vector<GROUND_ATOM> keptModelAtoms_[KEPT_MODELS];
    uint32_t nextKeptModel_ = 0; // the slot of the oldest model
    uint64_t keptModelsVersion_ = 0;

    // Per loaded clause of the current test: 1 when a refutation follows
    // from it (the cone of a conflict while loading, or the clauses a
    // refuting quick search resolved); the clauses marked refute the test
    // on their own.
    std::vector<uint8_t> used_;
    // Set while loading: a conflict of the loaded clauses' own unit
    // propagation is kept as a refutation. The full search keeps none, so
    // its conflicts mark nothing.
    bool markingCones_ = false;
    std::vector<uint32_t> cone_; // clauses whose reasons markCone still has to follow
    // Per variable: the number of the last cone that reached it.
    std::vector<uint32_t> coneStampOf_;
    uint32_t coneStamp_ = 0;
    // Kept refutations: clause k of refutation r is stored in
    // refutationAtoms_[r] as its positive count, negative count and atoms
    // (positive then negative, in their order in the clause set), with its
    // hash in refutationHashes_[r][k].
    std::vector<uint32_t> refutationAtoms_[KEPT_REFUTATIONS];
    std::vector<uint64_t> refutationHashes_[KEPT_REFUTATIONS];
    // Per refutation, the clause a test last missed (its number and the
    // offset of its counts in refutationAtoms_): a test of a neighbouring
    // assignment usually misses the same one, so it is looked up first.
    struct MISSED_CLAUSE {
        uint32_t clause = 0;
        uint32_t offset = 0;
    };
    MISSED_CLAUSE refutationMissed_[KEPT_REFUTATIONS];
    uint32_t nextKeptRefutation_ = 0; // the slot of the oldest refutation
    // Clauses of the test being asked, by hash: open addressing, each slot
    // the clause's hash, and its set (bit 31) and index, or EMPTY_SLOT.
    std::vector<uint64_t> clauseIndexHashes_;
    std::vector<uint32_t> clauseIndexEntries_;

    // Quick search state. Clause ids below the loaded clause count are the
    // loaded clauses, the rest learned ones; quickLiterals_ holds them all,
    // the two watched literals of a clause first.
    struct WATCH {
        uint32_t clause;  // with BINARY_WATCH set for a clause of two literals
        uint32_t blocker; // another literal of the clause: true means satisfied
    };
    // Watch bit: the clause has two literals, so its blocker is its other
    // literal and propagation need not read the clause itself.
    static constexpr uint32_t BINARY_WATCH = uint32_t{1} << 31;
    std::vector<uint32_t> quickOrder_;    // free variables in active clauses, heaviest first
    std::vector<uint64_t> quickSortKeys_; // while ordering: weight and variable
    std::vector<uint32_t> quickPosition_; // per variable: its place in quickOrder_
    std::vector<uint32_t> quickLiterals_;
    std::vector<uint32_t> quickStart_; // clause c is quickLiterals_[quickStart_[c], ...[c + 1])
    std::vector<std::vector<WATCH>> watches_; // per literal: the clauses watching it
    // Per literal: 1 true, 0 false, -1 free; for a variable's positive
    // literal this is the variable's value as in value_.
    std::vector<int8_t> quickValue_;
    std::vector<int8_t> quickPhase_;        // per variable: its last value, -1 while it had none
    std::vector<uint32_t> quickLevel_;      // per assigned variable: its decision level
    std::vector<uint32_t> quickReason_;     // per assigned variable, as reason_
    std::vector<uint32_t> quickTrail_;      // literals made true, in order
    std::vector<uint32_t> quickLevelStart_; // per decision level above 0: its trail height
    size_t quickHead_ = 0;                  // next trail literal to propagate
    uint32_t quickNext_ = 0;                // no free variable before it in quickOrder_
    uint32_t loadedClauseCount_ = 0;
    // Per learned clause: the clauses it was resolved from and the variables
    // false at level 0 whose literals it left out (tagged as such, see
    // sat_quick_search.cpp), in
    // learnedFrom_[learnedFromStart_[k], learnedFromStart_[k + 1]).
    std::vector<uint32_t> learnedFrom_;
    std::vector<uint32_t> learnedFromStart_;
    std::vector<uint8_t> learnedReached_;   // per learned clause, while marking a refutation
    std::vector<uint32_t> learnedLiterals_; // the clause being learned
    std::vector<uint8_t> seen_;             // per variable, during one analysis
    std::vector<uint32_t> seenVariables_;   // the variables marked in seen_

    std::vector<uint32_t> candidates_; // variables whose look-ahead succeeded both ways
    // Clauses whose length became 2 while trackNewBinary_ is set (look-ahead).
    std::vector<uint32_t> newBinary_;
    bool trackNewBinary_ = false;
    uint64_t mostShortened_ = 0; // largest look-ahead side of this round, for the second level
};

} // namespace qor
