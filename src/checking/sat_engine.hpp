// SAT_ENGINE: a Davis-Putnam-Logemann-Loveland search (unit propagation, pure
// literals, failed-literal look-ahead, product-rule branching) over clauses
// whose variables are ground atoms, and CLAUSE_SET, the flat clause store the
// model checker fills. The engine owns its work arrays and keeps them from one
// test to the next (they only grow); beyond them it keeps the last few models
// it found and a clause database that persists across tests: every clause
// ever asked about, guarded by an activation variable, and what it learned.
#pragma once

#include "grounding/ground_program.hpp"

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <span>
#include <vector>

namespace qor {

// Clauses over ground atoms, each a list of positive atoms followed by a list
// of negative ones, in insertion order. A clause is built by adding its
// positive atoms, then its negative atoms, then closing it. Each clause
// carries a hash of its literals, summed while it is built, by which the
// engine finds the clause among those it stored for earlier tests.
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

// The models the engine keeps, one bit each. The checks a search makes
// while it backs up after a failed one keep asking about unfounded sets
// found a little earlier: with sixty-four models, a quarter fewer of them
// are left to a search than with thirty-two on a saturation-encoded 2QBF.
using MODEL_BITS = uint64_t;
inline constexpr uint32_t KEPT_MODEL_COUNT = std::numeric_limits<MODEL_BITS>::digits;

class SAT_ENGINE {
  public:
    // Conflicts the persistent search may meet in one test before the full
    // search takes over.
    static constexpr uint32_t DEFAULT_SEARCH_CONFLICTS = 4000;
    // Distinct clauses the persistent search stores before it forgets its
    // database and starts afresh.
    static constexpr uint32_t DEFAULT_STORED_CLAUSES = 300000;

    // `searchConflicts` bounds the persistent search that runs before the
    // full search (0: none); `storedClauses` bounds its database.
    explicit SAT_ENGINE(uint32_t searchConflicts = DEFAULT_SEARCH_CONFLICTS,
                        uint32_t storedClauses = DEFAULT_STORED_CLAUSES)
        : searchConflicts_(searchConflicts), storedClauseLimit_(storedClauses) {}

    // Whether the rule-like clauses and the constraint-like clauses (read in
    // that order), together with the clauses stored earlier under the ids
    // `storedClauses`, have a common model. The variables are the atoms
    // occurring in the clauses. A clause without atoms makes the set
    // unsatisfiable.
    // `keptModelsTried`: the caller found already that no kept model
    // satisfies the clauses (through keptModelBits), so they are not tried
    // again.
    bool satisfiable(const CLAUSE_SET& ruleClauses, const CLAUSE_SET& constraintClauses,
                     bool keptModelsTried = false, std::span<const uint32_t> storedClauses = {});
    // Per clause of the last test's two sets (rule-like ones first): the id
    // under which the engine stored it, or NO_STORED_CLAUSE. A later test
    // may name the clause by its id, as long as databaseEpoch is unchanged.
    static constexpr uint32_t NO_STORED_CLAUSE = UINT32_MAX;
    std::span<const uint32_t> storedClauseIds() const { return clauseIds_; }
    uint64_t databaseEpoch() const { return databaseEpoch_; }

    // Per ground atom, bit k set when the atom is true in kept model k. A
    // caller can settle a test by a kept model without building its
    // clauses: when some bit survives every clause, they are satisfiable.
    // The span covers at least the atoms announced through coverAtoms.
    std::span<const MODEL_BITS> keptModelBits() const { return modelBits_; }
    // Changes whenever the kept models do.
    uint64_t keptModelsVersion() const { return keptModelsVersion_; }
    // The kept models `models` just settled a test: they are the last to
    // give their place to a new one.
    void usedModels(MODEL_BITS models) {
        ++modelClock_;
        for (; models != 0; models &= models - 1)
            modelUse_[std::countr_zero(models)] = modelClock_;
    }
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
    // Outcome of the persistent search.
    enum SearchResult { SEARCH_MODEL, SEARCH_NO_MODEL, SEARCH_UNDECIDED };
    // Outcome of looking ahead on one variable.
    enum LookAhead { CANDIDATE, FORCED, FAILED };

    // The models of the last satisfiable tests (sat_last_model.cpp): checks
    // made one after the other often share one, and trying them first costs
    // a single pass over the clauses. modelsSatisfying narrows the set of
    // kept models `models` (one bit each) to those satisfying `clauses`.
    MODEL_BITS modelsSatisfying(const CLAUSE_SET& clauses, MODEL_BITS models) const;
    // `trueAtoms` in place of the model kept or used longest ago.
    void keepModel(std::span<const GROUND_ATOM> trueAtoms);

    // satisfiable, short of forgetting a database grown beyond its bounds.
    bool answer(const CLAUSE_SET& ruleClauses, const CLAUSE_SET& constraintClauses,
                bool keptModelsTried, std::span<const uint32_t> storedClauses);

    // Full search core (sat_engine.cpp).
    // The clause sets in order; false on a conflict while propagating units.
    bool load(std::initializer_list<const CLAUSE_SET*> clauseSets);
    void collectVariables(const CLAUSE_SET& clauses);
    void loadClauses(const CLAUSE_SET& clauses);
    // Gives `literal` the value true. False on a conflict.
    bool assign(uint32_t literal);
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

    // Choice of the branching variable (sat_lookahead.cpp). False when the
    // current branch turned out to be inconsistent.
    bool choose();
    bool assignPureLiterals(); // recounts the occurrences of every free variable
    LookAhead lookAhead(uint32_t variable, Measure measure);
    bool probe(uint32_t literal, Measure measure, uint64_t& weight);
    bool probeNewBinaryClauses(size_t newBinaryEnd);
    uint64_t binaryWeight() const;
    bool decide(); // branches on the best candidate, true first

    // The persistent search (sat_persistent_search.cpp): conflict-driven
    // clause learning over two watched literals on a database that outlives
    // the test. Each distinct clause asked about is stored once as the clause
    // or not a, with a variable a of its own; a test assumes a for each of
    // its clauses. Every learned clause follows from the stored clauses, so
    // it holds in every later test.
    SearchResult searchPersistently(const CLAUSE_SET& ruleClauses,
                                    const CLAUSE_SET& constraintClauses,
                                    std::span<const uint32_t> storedClauses);
    // Assumes the stored clauses of the activation variables `activations`.
    void assumeAll(std::span<const uint32_t> activations);
    // Counts the atom variables of the stored clause of `activation` in or
    // out (change +1 or -1) of the clauses of the current assumption order.
    void countTestVariables(uint32_t activation, int change);
    // The stored clauses named by `storedClauses`, into storedCopy_.
    void copyStoredClauses(std::span<const uint32_t> storedClauses);
    // Finds or stores the clauses of the test, records their ids from
    // clauseIds_[firstId] on and lists the activation variables of those
    // that are no tautology in gathered_. False when one of them is empty.
    bool gatherAssumptions(const CLAUSE_SET& clauses, uint32_t firstId);
    uint32_t storedActivation(const CLAUSE_SET& clauses, uint32_t clause);
    uint32_t storeClause(const CLAUSE_SET& clauses, uint32_t clause, uint64_t hash);
    uint32_t atomVariable(GROUND_ATOM atom);
    uint32_t newVariable(GROUND_ATOM atom);
    // Adds a clause at level 0 whose literals are all free or the first one
    // true; watches its first two literals.
    uint32_t addClause(std::span<const uint32_t> literals, bool learned);
    void watchClause(uint32_t clause);
    // The conflicting clause, or NO_CLAUSE once every assignment is propagated.
    uint32_t propagateWatches();
    // Inline: propagateWatches assigns through it, and a call per
    // assignment costs as much as the assignment.
    void assignPersistent(uint32_t literal, uint32_t reason) {
        const uint32_t variable = literal >> 1;
        pValue_[literal] = 1;
        pValue_[literal ^ 1] = 0;
        pLevel_[variable] = static_cast<uint32_t>(pLevelStart_.size());
        pReason_[variable] = reason;
        pTrail_.push_back(literal);
    }
    bool pTrue(uint32_t literal) const { return pValue_[literal] == 1; }
    bool pFalse(uint32_t literal) const { return pValue_[literal] == 0; }
    uint32_t clauseSize(uint32_t clause) const { return pArena_[clause] >> 1; }
    bool isLearned(uint32_t clause) const { return (pArena_[clause] & 1) != 0; }
    std::span<uint32_t> pLiteralsOf(uint32_t clause) {
        return {pArena_.data() + clause + CLAUSE_HEADER, clauseSize(clause)};
    }
    float clauseActivity(uint32_t clause) const {
        return std::bit_cast<float>(pArena_[clause + ACTIVITY_WORD]);
    }
    void setClauseActivity(uint32_t clause, float activity) {
        pArena_[clause + ACTIVITY_WORD] = std::bit_cast<uint32_t>(activity);
    }
    // Learns the first-UIP clause of `conflict`, backjumps and asserts it.
    void learnFrom(uint32_t conflict);
    void backjumpTo(uint32_t level);
    void bumpVariable(uint32_t variable);
    void bumpClause(uint32_t clause);
    // Drops the less active half of the learned clauses; at level 0 only.
    void reduceLearned();
    // Whether the database grew beyond its bounds; forgetDatabase forgets it
    // whole, and the ids of its clauses with it.
    bool databaseFull() const;
    void forgetDatabase();
    // Decision heap over the free atom variables, by activity.
    void heapInsert(uint32_t variable);
    uint32_t heapPop();
    void heapUp(uint32_t position);
    void heapDown(uint32_t position);

    uint32_t searchConflicts_;
    uint32_t storedClauseLimit_;
    uint32_t variableCount_ = 0;
    uint32_t activeCount_ = 0; // clauses not yet satisfied

    static constexpr uint32_t NO_VARIABLE = UINT32_MAX;
    static constexpr uint32_t NO_CLAUSE = UINT32_MAX;

    // Full search state. Per ground atom: its variable, or NO_VARIABLE for
    // atoms in no clause of the current test. Sized to the largest atom seen
    // so far.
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
    std::vector<uint32_t> binaryCount_;     // per literal: active binary clauses containing it
    std::vector<uint32_t> longerCount_;     // per literal: active longer clauses containing it
    std::vector<uint64_t> weight_;          // per literal: look-ahead measure of the last round

    std::vector<uint32_t> trail_;     // assigned variables in order
    std::vector<MARK> decisions_;     // per open decision: heights before it
    std::vector<uint32_t> satisfied_; // clauses satisfied, in order
    std::vector<uint32_t> shortened_; // clauses whose length was decremented, in order
    std::vector<uint32_t> units_;     // clauses whose length became 1
    size_t unitHead_ = 0;             // next unit clause to propagate

    std::vector<uint32_t> candidates_; // variables whose look-ahead succeeded both ways
    // Clauses whose length became 2 while trackNewBinary_ is set (look-ahead).
    std::vector<uint32_t> newBinary_;
    bool trackNewBinary_ = false;
    uint64_t mostShortened_ = 0; // largest look-ahead side of this round, for the second level

    // Per ground atom: bit k set when the atom is true in kept model k (the
    // atoms beyond the end are false in all of them); keptModelAtoms_[k]
    // lists the atoms of model k. A slot never filled is the empty model.
    std::vector<MODEL_BITS> modelBits_;
    std::vector<GROUND_ATOM> keptModelAtoms_[KEPT_MODEL_COUNT];
    // Per kept model: when it was kept or last settled a test, on a clock
    // that ticks once for each.
    uint64_t modelUse_[KEPT_MODEL_COUNT] = {};
    uint64_t modelClock_ = 0;
    uint64_t keptModelsVersion_ = 0;
    std::vector<GROUND_ATOM> modelAtoms_; // the true atoms of the model just found

    // Persistent search state. Its variables are numbered on first sight:
    // atom variables and activation variables mixed. Literal 2v is the
    // positive literal of variable v, 2v + 1 the negative one.
    static constexpr GROUND_ATOM ACTIVATION = UINT32_MAX; // the atom of an activation variable
    std::vector<uint32_t> pVariableOfAtom_;               // per ground atom, or NO_VARIABLE
    std::vector<GROUND_ATOM> pAtomOf_;                    // per variable: its atom, or ACTIVATION
    std::vector<int8_t> pValue_;                          // per literal: 1 true, 0 false, -1 free
    std::vector<int8_t> pPhase_;                          // per variable: the value it had last
    std::vector<uint32_t> pLevel_;        // per assigned variable: its decision level
    std::vector<uint32_t> pReason_;       // per assigned variable: its clause, or NO_CLAUSE
    std::vector<double> pActivity_;       // per variable: its share in recent conflicts
    std::vector<uint32_t> pHeapPosition_; // per variable: place in pHeap_, or NO_VARIABLE
    std::vector<uint32_t> pTestStamp_;    // per variable: the last test that assumed it anew
    // Per atom variable: its occurrences in the stored clauses of
    // assumptionOrder_; the variables of the test are those above 0.
    std::vector<uint32_t> pTestCount_;
    std::vector<uint8_t> pSeen_; // per variable, during one analysis
    // Per activation variable: set aside false, outside the trail, while
    // the tests leave its clause out (see searchPersistently).
    std::vector<uint8_t> pDisabled_;
    std::vector<uint32_t> leaving_; // the activations of the order the test drops
    // Decision heap: every free atom variable, of this test or not, except
    // those a test set aside because they are not its own; they return to
    // the heap when the test ends, and a variable returns when it is freed.
    std::vector<uint32_t> pHeap_;
    std::vector<uint32_t> setAside_;
    std::vector<uint32_t> pTrail_;      // literals made true, in order
    std::vector<uint32_t> pLevelStart_; // per decision level above 0: its trail height
    size_t pHead_ = 0;                  // next trail literal to propagate
    uint32_t testStamp_ = 0;
    double variableIncrement_ = 1;
    double clauseIncrement_ = 1;

    // The clauses, stored and learned, in one arena; a clause is named by
    // the offset of its header, which its literals follow (the watched two
    // first), so that visiting a clause reads one place. Header words:
    // size << 1 | learned; where the search for a literal to watch instead
    // of a false one starts, from 2 on (where it last found one, so that a
    // long clause whose literals turn false one after the other is not read
    // from its beginning every time); activity (a float, learned clauses:
    // share in recent conflicts).
    static constexpr uint32_t SEARCH_FROM_WORD = 1;
    static constexpr uint32_t ACTIVITY_WORD = 2;
    static constexpr uint32_t CLAUSE_HEADER = 3;
    struct WATCH {
        uint32_t clause;  // with BINARY_WATCH set for a clause of two literals
        uint32_t blocker; // another literal of the clause: true means satisfied
    };
    // Watch bit: the clause has two literals, so its blocker is its other
    // literal and propagation need not read the clause itself.
    static constexpr uint32_t BINARY_WATCH = uint32_t{1} << 31;
    std::vector<uint32_t> pArena_;
    uint32_t clauseCount_ = 0;
    std::vector<std::vector<WATCH>> watches_; // per literal: the clauses watching it
    uint32_t learnedCount_ = 0;
    size_t learnedLiteralCount_ = 0;

    // The stored clauses by content: per stored clause its hash, the offset
    // of its atoms in storedAtoms_ (positive count, negative count, positive
    // atoms, negative atoms, in the order of the clause set it came from)
    // and its activation variable (NO_VARIABLE for a tautology). Found by
    // open addressing in storedSlots_ (indices into stored_, or NO_CLAUSE).
    struct STORED {
        uint64_t hash;
        uint32_t atoms;
        uint32_t activation;
    };
    std::vector<STORED> stored_;
    std::vector<uint32_t> storedAtoms_;
    std::vector<uint32_t> storedSlots_;

    uint64_t databaseEpoch_ = 0;      // counts the times the database was forgotten
    std::vector<uint32_t> clauseIds_; // per clause of the last test, see storedClauseIds
    std::vector<uint32_t> pStoredOf_; // per activation variable: its entry in stored_
    CLAUSE_SET storedCopy_;           // stored clauses a test named, for the other searches
    // The activation variables of the test that were not in the previous
    // order, as gathered; the places of the order that the test assumes
    // again, one bit each.
    std::vector<uint32_t> newAssumptions_;
    std::vector<uint32_t> gathered_; // see gatherAssumptions
    std::vector<uint64_t> orderHits_;
    // The activation variables of the test in the order of their levels;
    // between tests, those of the last test, whose levels are still open
    // (as far as the trail goes).
    std::vector<uint32_t> assumptionOrder_;
    // Per activation variable: its place in assumptionOrder_, or NO_VARIABLE.
    std::vector<uint32_t> pOrderPosition_;
    std::vector<uint32_t> learnedLiterals_; // the clause being learned
    std::vector<uint32_t> seenVariables_;   // the variables marked in pSeen_
    std::vector<uint32_t> reduceOrder_;     // while reducing: learned clauses by activity
};

} // namespace qor
