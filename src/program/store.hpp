// The non-ground program as every later phase sees it: the global rules,
// constraints, weak constraints, per-predicate EDB fact sets, the query, the
// object list, and the filing rules that decide EDB against IDB.
// One process-wide instance (`program`), filled by the reader and the
// front-ends, rewritten by the analysis phases, never cleared.
#pragma once

#include "program/rule.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace qor {

// The EDB facts of one predicate, each once. Facts are kept in arrival order
// with a hash index for duplicates, and sorted into atom order on demand, so
// reading a million facts costs no ordered-tree insertion per fact.
class FACT_SET {
  public:
    bool insert(ATOM atom); // false when the fact was already there
    bool contains(const ATOM& atom) const;
    size_t size() const { return atoms_.size(); }
    bool empty() const { return atoms_.empty(); }
    void clear();
    // The facts in atom order (sorts once after insertions).
    const std::vector<ATOM>& ordered() const;
    // Empties the set and hands its facts over in atom order.
    std::vector<ATOM> takeOrdered();

  private:
    // Slot of `atom` or of the empty slot where it belongs.
    size_t find(const ATOM& atom, uint32_t hash) const;
    void rebuildIndex() const; // after sorting moved the atoms
    void grow() const;
    mutable std::vector<ATOM> atoms_;
    mutable size_t sortedPrefix_ = 0; // atoms_[0, sortedPrefix_) is in atom order
    // Open-addressing index (linear probing, at most half full): the atom's
    // 32-bit hash in the high word, its position in atoms_ + 1 in the low
    // word; 0 = empty. Empty while sorting has left it stale.
    mutable std::vector<uint64_t> slots_;
};

// Per predicate index; may be shorter than the predicate table.
using FACT_STORE = std::vector<FACT_SET>;

struct PROGRAM_OBJECT {
    TERM identifier;               // symbolic constant naming the object
    std::vector<uint32_t> parents; // indices into the object list
    FACT_STORE ownFacts;           // unused by the default object
    std::vector<RULE> ownRules;    // unused by the default object
    std::set<ATOM> overridden;     // atoms contradicted by a more specific object
};

struct PROGRAM {
    std::vector<RULE> rules;
    std::vector<CONSTRAINT> constraints;
    std::vector<WEAKCONSTRAINT> weakConstraints;
    FACT_STORE facts;
    std::optional<std::vector<LITERAL>> query;
    std::set<uint32_t> stronglyNegated; // predicates "-p" met by the reader

    // Object 0 is the default object, whose stores are `rules` and `facts`.
    std::vector<PROGRAM_OBJECT> objects;
    uint32_t currentObject = 0;

    // Groundness flags read by the driver to choose the propositional grounder.
    bool rulesGround = true;
    bool constraintsGround = true;
    bool weakConstraintsGround = true;
    bool queryGround = true;

    std::vector<RULE>& rulesOf(uint32_t object) {
        return object == 0 ? rules : objects[object].ownRules;
    }
    FACT_STORE& factsOf(uint32_t object) { return object == 0 ? facts : objects[object].ownFacts; }
    bool objectsInUse() const { return objects.size() > 1; }
    size_t factCount() const;
};

extern PROGRAM program;

// Creates the default object "#defaultobject"; called once before reading.
void createDefaultObject();

// Files a rule or a fact into the current object (EDB facts of a predicate
// that becomes IDB move into the rules) and clears `rulesGround` for a
// non-ground proper rule.
void storeRule(RULE rule);
// Makes `predicate` IDB as a rule head does: an EDB predicate's facts move
// into the rules.
void makePredicateIdb(uint32_t predicate);
// `generated`: added by the system rather than written in the input.
void storeConstraint(std::span<const LITERAL> literals, bool generated = false);
void storeWeakConstraint(std::span<const LITERAL> literals, TERM weight, TERM level);

// Adds the exclusion constraint of every pair p, -p. Reports every arity
// clash; returns false when there was one.
bool addStrongNegationConstraints();

} // namespace qor
