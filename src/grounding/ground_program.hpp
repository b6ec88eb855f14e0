// The ground program shared by grounding, search and output: ground atoms as
// dense ids in the ATOM_TABLE, ground rules, constraints and weak
// constraints, the grounding-time INTERPRETATION and the SUBSTITUTION.
// One process-wide instance each; built once by grounding, then frozen. After
// grounding only the search's working fields inside the records change.
#pragma once

#include "program/aggregate.hpp"
#include "program/atom.hpp"
#include "program/rule.hpp"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <vector>

namespace qor {

using GROUND_ATOM = uint32_t;
inline constexpr GROUND_ATOM NO_GROUND_ATOM = UINT32_MAX;

// Ground ATOMs (ordinary or aggregate) interned under dense ids in order of
// first registration. Owns deep copies of its keys; an aggregate key keeps
// its own function object and ground set.
class ATOM_TABLE {
  public:
    GROUND_ATOM registerAtom(const ATOM& atom); // "freeze violation" once frozen
    // The same for an ordinary atom given by its parts; builds the ATOM only
    // when it is new, so a lookup of a known atom allocates nothing.
    GROUND_ATOM registerAtom(uint32_t predicate, std::span<const TERM> arguments);
    GROUND_ATOM find(const ATOM& atom) const; // NO_GROUND_ATOM when absent
    GROUND_ATOM find(uint32_t predicate, std::span<const TERM> arguments) const;
    const ATOM& atomOf(GROUND_ATOM id) const { return *atoms_[id]; }
    uint32_t size() const { return static_cast<uint32_t>(atoms_.size()); }
    void freeze() { frozen_ = true; }
    bool frozen() const { return frozen_; }

  private:
    size_t slotOf(const ATOM& atom, uint32_t hash) const;
    size_t slotOf(uint32_t predicate, std::span<const TERM> arguments, uint32_t hash) const;
    void reserveOneMore();
    GROUND_ATOM store(ATOM atom, size_t slot, uint32_t hash);
    std::vector<std::unique_ptr<ATOM>> atoms_; // id -> atom (stable addresses)
    // Open addressing (linear probing, at most half full): the key's 32-bit
    // hash in the high word, id + 1 in the low word, 0 = empty. Keeping the
    // hash lets the table grow without touching the atoms.
    std::vector<uint64_t> slots_;
    bool frozen_ = false;
};

struct GROUND_LITERAL {
    GROUND_ATOM atom;
    uint8_t negative; // 1 for "not"

    friend bool operator==(GROUND_LITERAL a, GROUND_LITERAL b) {
        return a.atom == b.atom && a.negative == b.negative;
    }
};

// Literals in the order of the non-ground body they come from.
struct GROUND_BODY {
    std::vector<GROUND_LITERAL> literals;
    uint32_t firstNegative = 0; // first negated literal, or literals.size()

    void computeFirstNegative(); // scans from the front
};

struct GROUND_RULE {
    std::vector<GROUND_ATOM> head;     // at least one atom, each once, in head order
    std::unique_ptr<GROUND_BODY> body; // null when the whole body was true at grounding
    // Working fields of the search; grounding only initialises them. The
    // unfounded-set fields and hcfSafe change during a run; the counters
    // from ruleState on keep these start values, since the search keeps its
    // live copies in a compact array of its own.
    uint32_t gusCounter = 0;
    uint8_t gusPending = 0;
    uint8_t hcfSafe = 1;
    int16_t ruleState = 0;
    int16_t undefHead = 0;
    int16_t undefPos = 0;
    int16_t undefNeg = 0;
    int16_t mbtHead = 0;
    int16_t mbtPos = 0;
    int16_t supportedHead = 0;
};

struct GROUND_CONSTRAINT {
    GROUND_BODY body; // never empty
    int16_t satisfied = 0;
    int16_t undefPos = 0;
    int16_t undefNeg = 0;
};

struct GROUND_WEAKCONSTRAINT {
    GROUND_BODY body;
    int16_t satisfied = 0;
    int16_t undefPos = 0;
    int16_t undefNeg = 0;
    TERM weight; // integer term, thousandths
    TERM level;  // integer term
};

struct SUBSTITUTION;

// Positive and undefined part, per predicate index, each an ordered set of
// ground atoms (atom order). An atom is never in both parts (callers keep
// this). Atoms of a predicate are kept in arrival order behind a hash index
// and merged into atom order when atoms() is asked for, so a grounding
// iteration pays one merge per predicate instead of a tree insertion per atom.
class INTERPRETATION {
  public:
    enum Part { POSITIVE = 0, UNDEFINED = 1 };
    INTERPRETATION();
    ~INTERPRETATION();
    INTERPRETATION(INTERPRETATION&&) noexcept;
    INTERPRETATION& operator=(INTERPRETATION&&) noexcept;

    bool contains(Part part, const ATOM& atom) const;
    bool contains(Part part, uint32_t predicate, std::span<const TERM> arguments) const;
    bool insert(Part part, const ATOM& atom); // false when already there
    bool insert(Part part, uint32_t predicate, std::span<const TERM> arguments);
    bool eraseUndefined(const ATOM& atom); // false when it was not there
    bool eraseUndefined(uint32_t predicate, std::span<const TERM> arguments);
    // A positive literal holds when its atom is in the positive part, a
    // negated one when its atom is in neither part. Ordinary atoms only.
    bool isTrue(const LITERAL& literal, const SUBSTITUTION& substitution) const;

    // The atoms of one predicate in one part, in atom order. The reference
    // stays valid until the next change of that predicate's part.
    const std::vector<ATOM>& atoms(Part part, uint32_t predicate) const;
    uint32_t count(Part part, uint32_t predicate) const;
    size_t positiveCount() const { return positiveCount_; } // total atoms in the positive part
    uint32_t predicateCount() const; // predicates with an entry (others are empty)
    void clear(Part part);
    void clear();

  private:
    struct PredicateAtoms; // implementation detail: ordered storage with fast lookup
    PredicateAtoms* entry(Part part, uint32_t predicate) const;
    PredicateAtoms& makeEntry(Part part, uint32_t predicate);
    std::vector<std::unique_ptr<PredicateAtoms>> parts_[2];
    size_t positiveCount_ = 0;
};

// Bindings of the rule being matched: one TERM slot per variable number; an
// unbound slot holds the null term.
struct SUBSTITUTION {
    static constexpr unsigned SIZE = MAX_RULE_VARIABLES;
    std::array<TERM, SIZE> slots{};

    void clear() { slots.fill(TERM{}); }
    bool bound(uint32_t variable) const { return !slots[variable].isNull(); }
    // The term under the substitution: a bound variable's value, else `term`.
    TERM apply(TERM term) const {
        return term.isVariable() && bound(term.value) ? slots[term.value] : term;
    }
    // A copy of `atom` with every bound variable replaced by its slot. For an
    // aggregate atom: a new function object with the substitution applied to
    // its conjunction, and bound guards turned into inclusive integer guards.
    ATOM apply(const ATOM& atom) const;
    // The arguments of an ordinary atom under the substitution, into `out`.
    void apply(std::span<const TERM> arguments, std::vector<TERM>& out) const;
};

// The instantiator's status: OK, INCONSISTENT (a constraint with an empty
// ground body), ERROR (an evaluation error while instantiating a rule).
enum InstantiatorStatus : int { STATUS_OK = 0, STATUS_INCONSISTENT = 1, STATUS_ERROR = 2 };

struct GROUND_PROGRAM {
    std::vector<GROUND_RULE> rules;
    std::vector<GROUND_CONSTRAINT> constraints;
    std::vector<GROUND_WEAKCONSTRAINT> weakConstraints;         // non-empty bodies
    std::vector<GROUND_WEAKCONSTRAINT> violatedWeakConstraints; // empty bodies
    uint32_t maxLevel = 0;
    INTERPRETATION I;                  // atoms derived so far (positive: true in every answer set)
    uint32_t groundAggregateCount = 0; // ground aggregate functions registered

    // Appends a rule with owned copies of `head` (each atom once, in head
    // order) and of `body` (null: no body); firstNegative is recomputed.
    void addRule(std::span<const GROUND_ATOM> head, const GROUND_BODY* body);
    // Appends a constraint; the body must not be empty.
    void addConstraint(std::span<const GROUND_LITERAL> body);
    // Appends to the weak constraints, or to the violated ones when `body` is
    // empty, and raises the maximum level.
    void addWeakConstraint(std::span<const GROUND_LITERAL> body, TERM weight, TERM level);
    void raiseMaxLevel(TERM level); // level: an integer term
    // Frees the ground rules and constraints (an always-violated constraint
    // leaves nothing else to print).
    void releaseRulesAndConstraints();
};

extern ATOM_TABLE atomTable;
extern GROUND_PROGRAM groundProgram;

// Ground element sets of aggregate atoms, interned under dense ids in order of
// first registration; entry id is sharedAggregateSets[id].
class GROUND_SET_TABLE {
  public:
    uint32_t registerSet(const AGGREGATE_SET& set);
    uint32_t size() const { return static_cast<uint32_t>(sharedAggregateSets.size()); }

  private:
    std::vector<uint64_t> slots_; // as in ATOM_TABLE
};

// Ground aggregate function objects, interned likewise; entry id is
// sharedAggregateFunctions[id].
class AGGREGATE_FUNCTION_TABLE {
  public:
    struct Registration {
        uint32_t id;
        bool isNew;
    };
    Registration registerFunction(const AGGREGATEFUNCTION& function); // stores a clone
    uint32_t size() const { return static_cast<uint32_t>(sharedAggregateFunctions.size()); }

  private:
    std::vector<uint64_t> slots_; // as in ATOM_TABLE
};

extern GROUND_SET_TABLE groundSetTable;
extern AGGREGATE_FUNCTION_TABLE aggregateFunctionTable;

// Moves the own ground set of the ground aggregate atom `atom` into the set
// table and its function object into the function table, leaving `atom`
// referring to both by index, and registers it in `atoms` in that form.
// Counts new functions in groundProgram.groundAggregateCount.
GROUND_ATOM internAggregate(ATOM& atom, ATOM_TABLE& atoms = atomTable);

// Weight and level of a weak-constraint instance. A variable weight must be
// bound to an integer >= 0 and is scaled to thousandths; a variable level
// must be bound to a positive integer; constants are copied. Otherwise the
// weight or level error ends the run.
TERM groundWeight(const WEAKCONSTRAINT& weak, const SUBSTITUTION& substitution);
TERM groundLevel(const WEAKCONSTRAINT& weak, const SUBSTITUTION& substitution);
// "Weight must be a non-negative integer in " / "Level must be a positive
// integer in " and the weak constraint, on standard error; exit status 1.
[[noreturn]] void weightError(const WEAKCONSTRAINT& weak);
[[noreturn]] void levelError(const WEAKCONSTRAINT& weak);

// Under -instantiate, for a constraint whose ground body came out empty:
// writes the four explanation lines to standard output and frees the ground
// rules and constraints of groundProgram, so that the printed residual
// program is the explanation and its final constraint.
void explainViolatedConstraint(const CONSTRAINT& constraint);

// Text forms of the ground program (atoms by number under -satlike, except
// aggregate atoms).
void printGroundAtom(std::ostream& out, GROUND_ATOM atom);
void print(std::ostream& out, GROUND_LITERAL literal);
void print(std::ostream& out, const GROUND_BODY& body); // literals joined by ", "
void print(std::ostream& out, const GROUND_RULE& rule);
void print(std::ostream& out, const GROUND_CONSTRAINT& constraint);
void print(std::ostream& out, const GROUND_WEAKCONSTRAINT& weak);

} // namespace qor
