// MODEL_CHECKER: decides whether a (partial) assignment of the search has a
// non-empty unfounded set among its true atoms, which rules it out as (the
// beginning of) an answer set. The search owns the assignment, the ground
// rules and their dependency graph; the checker only reads them. Between
// checks it keeps three maxima for the statistics, its engine's work arrays,
// and what it learnt of each rule under the last values, which it recomputes
// only for the rules whose atoms changed; no verdict depends on this state.
#pragma once

#include "analysis/depgraph.hpp"
#include "checking/check_rules.hpp"
#include "checking/sat_engine.hpp"
#include "checking/truth_value.hpp"
#include "grounding/ground_program.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

namespace qor {

// The values the checker keeps for the statistics report (-stats++).
struct MODEL_CHECK_STATISTICS {
    double worstCheckSeconds = 0;      // "Worst single MC time": longest single check
    double worstInnerCheckSeconds = 0; // "Worst single inner MC time": longest satisfiability test
    uint32_t maxInnerAtoms = 0;        // "Max. atoms for inner MC": most atoms handed to one test
};

// The check methods, chosen by -OMm=.
enum ModelCheckMethod : int {
    MODEL_CHECK_GLOBAL = 0,         // founded pre-pass, then one satisfiability test
    MODEL_CHECK_COMPONENTS = 1,     // founded pass and, where needed, a test per component
    MODEL_CHECK_REDUCT = 5,         // pre-pass, then method 1 on the reduced program
    MODEL_CHECK_GLOBAL_NO_PASS = 9, // every non-empty candidate set to the satisfiability test
};

class MODEL_CHECKER {
  public:
    // `method` is the -OMm= value; a value other than the four above ends the
    // run with the internal error "model check" at the first check.
    // `timed`: clock every check and satisfiability test for the worst
    // durations of the statistics; reading the clock twice per check is a
    // measurable cost on programs with many checks, so it is off unless
    // the report (-stats++) prints them.
    explicit MODEL_CHECKER(int method = MODEL_CHECK_GLOBAL, bool timed = false);

    // True when no unfounded set is found: the assignment passes. Works on
    // total assignments (candidates) and partial ones (UNDEFINED atoms are
    // outside the candidate set, never make a body false, and undefined head
    // atoms are ignored).
    //   values: one truth value per ground atom.
    //   rules: the ground rules; `graph` is the dependency graph built over
    //     exactly this container (flags 0). The checker keeps a flat copy of
    //     them, so one checker serves one ground program: the container
    //     must not change between its checks.
    //   programIsHCF: the program is known to be head-cycle-free.
    //   supportedTrueAtoms: one byte per ground atom, set for atoms made true
    //     by a choice or by the resolution of a must-be-true atom.
    bool check(std::span<const TruthValue> values, std::span<const GROUND_RULE> rules,
               bool programIsHCF, const DEPGRAPH& graph,
               std::span<const uint8_t> supportedTrueAtoms);

    const MODEL_CHECK_STATISTICS& statistics() const { return statistics_; }

  private:
    bool checkGlobal(bool withPrePass); // methods 0 and 9 (model_checker.cpp)
    bool checkComponents();             // method 1 (component_check.cpp)
    bool checkReduct();                 // method 5 (reduct_check.cpp)

    // The candidate set X: marks in inX_, listed in xAtoms_ so that the
    // marks can be cleared; xCount_ of them are still set.
    // Inline: every check asks them for every atom.
    void addToX(GROUND_ATOM atom) {
        inX_[atom] = 1;
        xAtoms_.push_back(atom);
        ++xCount_;
    }
    // True or MUST_BE_TRUE, not an aggregate.
    bool isCandidate(GROUND_ATOM atom) const {
        return isTrueOrMustBeTrue(values_[atom]) && !aggregateAtom_[atom];
    }
    // An atom of X that the covering clause holds: one a choice or the
    // resolution of a must-be-true atom made true.
    bool covers(GROUND_ATOM atom) const {
        return inX_[atom] && (supportedTrueAtoms_[atom] || values_[atom] == MUST_BE_TRUE);
    }
    void clearX();
    // Whether `test` holds for an atom of X, asked of the atoms of X in
    // turn until it does: from xAtoms_, or in increasing order from xBits_
    // when the marks were set without listing them.
    template <class TEST> bool anyInX(TEST test) const {
        if (!xUnlisted_) {
            for (GROUND_ATOM atom : xAtoms_) {
                if (test(atom)) return true;
            }
            return false;
        }
        for (size_t word = 0; word < xBits_.size(); ++word) {
            for (uint64_t bits = xBits_[word]; bits != 0; bits &= bits - 1) {
                if (test(static_cast<GROUND_ATOM>(word * 64 + std::countr_zero(bits)))) return true;
            }
        }
        return false;
    }
    // Calls `visit` for every atom of X, in the order of anyInX.
    template <class VISIT> void forEachInX(VISIT visit) const {
        anyInX([&](GROUND_ATOM atom) {
            visit(atom);
            return false;
        });
    }
    // Sets xBits_ from the marks of X.
    void markXBits();
    // X := every candidate atom, from an empty X (kept_standing_pass.cpp).
    void fillX();

    // One pass over the rules `ids` of `rules` (founded_pass.cpp): lists in
    // clauseRules_ the rules that may yield a check clause (no positive
    // body atom in the head, some true head atom, all of them in X, and a
    // body that is not false, where the entry does not carry BODY_UNCHECKED)
    // and, when `found` is set, removes from X every atom the rules found.
    void foundedPass(const CHECK_RULES& rules, std::span<const uint32_t> ids, bool found);
    // The same over all rules of checkRules_ for X = every candidate atom,
    // which it fills (kept_standing_pass.cpp): what the pass learns of a
    // rule from the values alone, and the founded atoms, are kept between
    // checks and recomputed only around the atoms whose value changed.
    // When the last check left its X marked (xKept_), only the atoms whose
    // value changed are marked anew.
    void foundedPassOverAll(bool found);
    // Lists in clauseRules_ the rules whose standing yields, after
    // foundedPassOverAll, as entries whose body was checked.
    void listYieldingRules();
    // Recomputes standing_[id] and, when the rule founds, its count of
    // positive body candidates not founded.
    void standRule(uint32_t id);
    // Candidates of the positive body of a rule that are not founded.
    uint32_t waitingBodyAtoms(uint32_t id) const;
    // The rule founds its head atom: it founds one, and waits for nothing.
    bool ruleFounds(uint32_t id) const;
    // Founds `atom` through rule `source`, and all that follows from it.
    void foundAtom(GROUND_ATOM atom, uint32_t source);
    // `atom` leaves the founded atoms, with every atom founded through it;
    // all of them are listed in unfounded_.
    void unfoundAtom(GROUND_ATOM atom);
    void foundAllAnew();   // the founded atoms from none
    void refoundChanged(); // the founded atoms after the changes of changedRules_
    // After foundedPassOverAll, in a global check that asks for the check
    // clauses: forgets the kept clause of every rule with
    // an atom whose value or membership in X changed since the last call,
    // and all of them when the engine's kept models changed.
    void forgetChangedClauses();
    // Decides whether an unfounded set exists among X through the check
    // clauses of the rules in clauseRules_ (check_clauses.cpp); leaves in
    // clauseRules_ only the rules that yield one (with `keptClauses`, when
    // the test runs, only those whose clause the engine has not stored).
    // `keptClauses`: the rules are checkRules_ after foundedPassOverAll and
    // forgetChangedClauses, so the clauses kept from earlier checks apply.
    bool unfoundedSetExists(const CHECK_RULES& rules, bool keptClauses = false);
    // The same with kept clauses when only the forgotten rules need a look.
    bool unfoundedSetExistsKept(const CHECK_RULES& rules);
    // Builds the check clauses of the rules in clauseRules_ and runs the
    // satisfiability test on them; true when satisfiable. `keptClauses` as
    // for unfoundedSetExists: the clauses the engine stored, named in
    // storedClauses_, are tested with them, and clauseRules_ holds only
    // the rules whose clause is not stored.
    bool satisfiableClauses(const CHECK_RULES& rules, bool keptClauses);
    // Forgets the stored clause ids of every rule when the engine forgot
    // its database.
    void renewStoredClauseIds();
    // Whether the rule of an entry of clauseRules_ yields a check clause
    // for X as it is now (check_clauses.cpp).
    bool yieldsClause(const CHECK_RULES& rules, uint32_t entry) const;
    bool bodyIsFalse(const CHECK_RULES& rules, uint32_t id) const; // under values_
    bool headHolds(const CHECK_RULES& rules, uint32_t id, const MODEL_BITS* bits,
                   MODEL_BITS& satisfied) const;
    // The satisfiability test of the clauses built, timed, once no kept
    // model of the engine satisfies them; true when satisfiable.
    bool runSatisfiabilityTest();

    int method_;
    bool timed_;
    MODEL_CHECK_STATISTICS statistics_;
    SAT_ENGINE satEngine_;

    // Inputs of the check in progress.
    std::span<const TruthValue> values_;
    bool programIsHCF_ = false;
    const DEPGRAPH* graph_ = nullptr;
    std::span<const uint8_t> supportedTrueAtoms_;

    // The checked program, copied at the first check: its rules in flat
    // form and per ground atom whether it is an aggregate atom.
    const GROUND_RULE* copiedRules_ = nullptr; // the container copied
    CHECK_RULES checkRules_;
    std::vector<uint8_t> aggregateAtom_;

    // Work arrays, kept between checks; inX_ is all zero between checks,
    // unless xKept_: the global check leaves the X of its pass marked, for
    // the next pass to update (with the founded atoms out of X when
    // xKeptFounded_). Whatever clears X clears xKept_.
    std::vector<uint8_t> inX_;
    std::vector<GROUND_ATOM> xAtoms_;
    // The marks of X were set over all atoms without listing them, so
    // xAtoms_ is stale; clearX clears all marks.
    bool xUnlisted_ = false;
    // While xUnlisted_: X as one bit per atom, kept with the marks by the
    // founded pass over all rules.
    std::vector<uint64_t> xBits_;
    uint32_t xCount_ = 0;
    bool xKept_ = false;
    bool xKeptFounded_ = false;
    std::vector<uint32_t> clauseRules_; // filled by foundedPass
    // Entry bit of clauseRules_: the pass left the rule's body unchecked.
    static constexpr uint32_t BODY_UNCHECKED = uint32_t{1} << 31;
    // Founded pass: per rule waiting to found its single true head atom, the
    // atom and the positive body occurrences still in X; a rule waits in
    // the pass whose number stamp_ its stamp holds.
    std::vector<GROUND_ATOM> waitingHead_;
    std::vector<uint32_t> waitingCount_;
    std::vector<uint32_t> waitingStamp_;
    uint32_t stamp_ = 0;
    // Sizes the waiting arrays for `ruleCount` rules and takes a fresh
    // stamp, so that no rule waits at the start of a pass.
    void startWaitingPass(size_t ruleCount);
    std::vector<GROUND_ATOM> founded_; // atoms removed from X, still to be propagated
    // What foundedPassOverAll knows of each rule of checkRules_ under the
    // values of lastValues_ (empty until the first such pass, and again
    // whenever the rules are copied anew).
    struct RULE_STANDING {
        GROUND_ATOM head = NO_GROUND_ATOM; // its one true head atom, if it founds
        bool founds = false; // one true head atom, a candidate, and the body not false
        bool yields = false; // may yield a check clause (the body not false)
    };
    std::vector<TruthValue> lastValues_;
    std::vector<RULE_STANDING> standing_;
    // The rules whose standing yields, one bit each in rule order, so that
    // listing them costs a step per such rule rather than per rule.
    std::vector<uint64_t> yieldingRules_;
    // The founded atoms under lastValues_ while foundedKept_ (the last pass
    // founded): per atom a mark and the rule that founded it (after all the
    // candidates of its positive body); per rule whose standing founds, the
    // candidates of its positive body, once per occurrence, that are not
    // founded (other rules' counts are never read). Every
    // founded atom is a candidate, and every rule that founds an atom and
    // waits for none has its atom founded.
    std::vector<uint8_t> foundedAtom_;
    std::vector<uint32_t> sourceRule_;
    std::vector<uint32_t> waitingBody_;
    std::vector<GROUND_ATOM> unfounded_; // atoms that left in this pass
    bool foundedKept_ = false;
    // Per rule of checkRules_, what the global check learnt of its clause
    // under the kept models of version clausesModelsVersion_, for X as in
    // lastInX_ and the values as in lastValues_: UNKNOWN_CLAUSE, NO_CLAUSE
    // (a true head atom was founded) or, for a clause, the kept models it
    // holds in, one bit each, in clauseBits_.
    enum : uint8_t { UNKNOWN_CLAUSE, NO_CLAUSE, KNOWN_CLAUSE };
    std::vector<uint8_t> clauseKnown_;
    std::vector<MODEL_BITS> clauseBits_;
    // The rules whose clause is known, one bit each in rule order, so that
    // listing them skips the yielding rules without a clause.
    std::vector<uint64_t> knownRules_;
    // Over the rules whose clause is known: per kept model, how many of
    // their clauses fail in it, and how many there are. A known clause's
    // rule yields: a rule whose standing changes is forgotten.
    // The counts are kept bit-sliced: bit k of missPlanes_[p] is bit p of
    // model k's count, so that a clause adds or removes one miss for all
    // the models it fails in with a few word operations, the carry dying
    // out within the planes in use (missPlanesUsed_; a count stays below
    // the number of rules, hence within 32 planes).
    std::array<MODEL_BITS, 32> missPlanes_{};
    uint32_t missPlanesUsed_ = 0;
    // The models whose count is not zero.
    MODEL_BITS missedModels() const {
        MODEL_BITS missed = 0;
        for (uint32_t p = 0; p < missPlanesUsed_; ++p)
            missed |= missPlanes_[p];
        return missed;
    }
    uint32_t knownClauses_ = 0;
    // The rules forgotten since the last global check that asked for the
    // clauses (with repeats), unless all were (allForgotten_).
    std::vector<uint32_t> forgotten_;
    bool allForgotten_ = true;
    void forgetClause(uint32_t id);
    void knowClause(uint32_t id, MODEL_BITS satisfied);
    std::vector<uint8_t> lastInX_;
    // The atoms whose membership in X the last foundedPassOverAll may have
    // changed (with repeats), unless it may have changed any (xTouchedAll_):
    // forgetChangedClauses compares only these with lastInX_.
    std::vector<GROUND_ATOM> xTouched_;
    bool xTouchedAll_ = true;
    uint64_t clausesModelsVersion_ = 0;
    // Per rule: the engine's id of the clause it last yielded, as stored in
    // the engine's database of epoch storedClauseEpoch_, or
    // NO_STORED_CLAUSE. Forgotten when a head atom turns true or stops being
    // true, or a positive body atom enters or leaves X; other changes leave
    // the clause as it was, should the rule yield it again.
    std::vector<uint32_t> storedClauseOf_;
    // The atoms whose value turned true (or must-be-true) or stopped being
    // so in the last foundedPassOverAll.
    std::vector<GROUND_ATOM> truthChanged_;
    uint64_t storedClauseEpoch_ = 0;
    std::vector<uint32_t> storedClauses_; // ids of the clauses of the test not built
    // The rules whose clauses a test with kept clauses built, each with its
    // clause's place (constraint-like ones with CONSTRAINT_CLAUSE set).
    static constexpr uint32_t CONSTRAINT_CLAUSE = uint32_t{1} << 31;
    struct BUILT_RULE {
        uint32_t rule;
        uint32_t clause;
    };
    std::vector<BUILT_RULE> builtRules_;
    bool standingRenewed_ = false; // the last foundedPassOverAll stood every rule anew
    bool clausesInStep_ = false;   // the last global check asked for the kept clauses
    // The rules to recompute in this pass, each once by its round stamp.
    std::vector<uint32_t> changedRules_;
    std::vector<uint32_t> changedRound_;
    uint32_t round_ = 0;
    CLAUSE_SET ruleClauses_;
    CLAUSE_SET constraintClauses_;
    std::vector<GROUND_RULE> reductRules_; // the reduced program of method 5
    CHECK_RULES reductCheckRules_;         // the same in flat form
};

// Scheduling of the forward partial check: with F the level of the last
// passed backtracking check and C the level of the last candidate (0 while
// none), the check runs at the single level T = F + (C - F) / 3 (unsigned
// arithmetic), provided F != 0 and F < T.
bool forwardCheckDue(uint32_t level, uint32_t lastPassedBacktrackingCheck, uint32_t lastCandidate);

} // namespace qor
