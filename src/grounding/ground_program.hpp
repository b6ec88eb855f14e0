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
#include <vector>

namespace qor {

using GROUND_ATOM = uint32_t;
inline constexpr GROUND_ATOM NO_GROUND_ATOM = UINT32_MAX;

// Ground ATOMs (ordinary or aggregate) interned under dense ids in order of
// first registration. Owns deep copies of its keys.
class ATOM_TABLE {
  public:
    GROUND_ATOM registerAtom(const ATOM& atom); // "freeze violation" once frozen
    GROUND_ATOM find(const ATOM& atom) const;   // NO_GROUND_ATOM when absent
    const ATOM& atomOf(GROUND_ATOM id) const { return *atoms_[id]; }
    uint32_t size() const { return static_cast<uint32_t>(atoms_.size()); }
    void freeze() { frozen_ = true; }
    bool frozen() const { return frozen_; }

  private:
    size_t slotOf(const ATOM& atom, size_t hash) const;
    std::vector<std::unique_ptr<ATOM>> atoms_; // id -> atom (stable addresses)
    std::vector<uint32_t> slots_;              // open addressing: id + 1, 0 = empty
    bool frozen_ = false;
};

struct GROUND_LITERAL {
    GROUND_ATOM atom;
    uint8_t negative; // 1 for "not"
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
    // Working fields of the search; grounding only initialises them.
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

// Positive and undefined part, per predicate index, each an ordered set of
// ground atoms (atom order). An atom is never in both parts.
class INTERPRETATION {
  public:
    enum Part { POSITIVE = 0, UNDEFINED = 1 };
    bool contains(Part part, const ATOM& atom) const;
    bool insert(Part part, const ATOM& atom); // false when already there
    bool eraseUndefined(const ATOM& atom);
    // The atoms of one predicate in one part, in atom order.
    const std::vector<ATOM>& atoms(Part part, uint32_t predicate) const;
    uint32_t count(Part part, uint32_t predicate) const;
    size_t positiveCount() const; // total atoms in the positive part
    void clear();

  private:
    struct PredicateAtoms; // implementation detail: ordered storage with fast lookup
    std::vector<std::unique_ptr<PredicateAtoms>> parts_[2];
};

// Bindings of the rule being matched: one TERM slot per variable number; an
// unbound slot holds the null term.
struct SUBSTITUTION {
    static constexpr unsigned SIZE = 60;
    std::array<TERM, SIZE> slots{};

    void clear() { slots.fill(TERM{}); }
    bool bound(uint32_t variable) const { return !slots[variable].isNull(); }
    // A copy of `atom` with every bound variable replaced by its slot.
    ATOM apply(const ATOM& atom) const;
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
    INTERPRETATION I; // atoms derived so far (positive: true in every answer set)
    uint32_t groundAggregateCount = 0; // ground aggregate functions registered
};

extern ATOM_TABLE atomTable;
extern GROUND_PROGRAM groundProgram;

// Text forms of the ground program (atoms by number under -satlike, except
// aggregate atoms).
void printGroundAtom(std::ostream& out, GROUND_ATOM atom);
void print(std::ostream& out, const GROUND_RULE& rule);
void print(std::ostream& out, const GROUND_CONSTRAINT& constraint);
void print(std::ostream& out, const GROUND_WEAKCONSTRAINT& weak);

} // namespace qor
