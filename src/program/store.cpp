#include "program/store.hpp"

#include "program/predicate.hpp"

#include <algorithm>
#include <iostream>

namespace qor {

PROGRAM program;

namespace {

constexpr uint64_t POSITION_MASK = 0xFFFFFFFFull;
constexpr size_t MINIMUM_SLOTS = 16;

uint32_t hash32(const ATOM& atom) {
    return static_cast<uint32_t>(atom.hash());
}

// Index size for `count` atoms: a power of two, at most half full.
size_t slotsFor(size_t count) {
    size_t size = MINIMUM_SLOTS;
    while (size < 2 * count)
        size *= 2;
    return size;
}

// Places an entry whose hash is `hash` in the first empty slot of its probe sequence.
void place(std::vector<uint64_t>& slots, uint64_t entry, uint32_t hash) {
    const size_t mask = slots.size() - 1;
    size_t slot = hash & mask;
    while (slots[slot] != 0)
        slot = (slot + 1) & mask;
    slots[slot] = entry;
}

} // namespace

size_t FACT_SET::find(const ATOM& atom, uint32_t hash) const {
    const size_t mask = slots_.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const uint64_t entry = slots_[slot];
        if (entry == 0) return slot;
        if ((entry >> 32) == hash && atoms_[(entry & POSITION_MASK) - 1] == atom) return slot;
    }
}

void FACT_SET::grow() const {
    std::vector<uint64_t> old(slotsFor(atoms_.size() + 1), 0);
    old.swap(slots_);
    for (uint64_t entry : old) {
        if (entry != 0) place(slots_, entry, static_cast<uint32_t>(entry >> 32));
    }
}

void FACT_SET::rebuildIndex() const {
    slots_.assign(slotsFor(atoms_.size() + 1), 0);
    for (size_t position = 0; position < atoms_.size(); ++position) {
        const uint32_t hash = hash32(atoms_[position]);
        place(slots_, (uint64_t{hash} << 32) | (position + 1), hash);
    }
}

bool FACT_SET::insert(ATOM atom) {
    if (slots_.empty() && !atoms_.empty()) rebuildIndex();
    if (2 * (atoms_.size() + 1) > slots_.size()) grow();
    const uint32_t hash = hash32(atom);
    const size_t slot = find(atom, hash);
    if (slots_[slot] != 0) return false;
    slots_[slot] = (uint64_t{hash} << 32) | (atoms_.size() + 1);
    // Facts that arrive in order extend the sorted prefix and never need sorting.
    if (sortedPrefix_ == atoms_.size() && (atoms_.empty() || atoms_.back() < atom)) {
        ++sortedPrefix_;
    }
    atoms_.push_back(std::move(atom));
    return true;
}

bool FACT_SET::contains(const ATOM& atom) const {
    if (atoms_.empty()) return false;
    if (slots_.empty()) rebuildIndex();
    return slots_[find(atom, hash32(atom))] != 0;
}

void FACT_SET::clear() {
    atoms_.clear();
    std::vector<uint64_t>().swap(slots_);
    sortedPrefix_ = 0;
}

const std::vector<ATOM>& FACT_SET::ordered() const {
    if (sortedPrefix_ < atoms_.size()) {
        const auto less = [](const ATOM& a, const ATOM& b) { return a.compare(b) < 0; };
        const auto middle = atoms_.begin() + static_cast<std::ptrdiff_t>(sortedPrefix_);
        std::sort(middle, atoms_.end(), less);
        std::inplace_merge(atoms_.begin(), middle, atoms_.end(), less);
        sortedPrefix_ = atoms_.size();
        // Positions moved; the index is rebuilt when it is next needed.
        std::vector<uint64_t>().swap(slots_);
    }
    return atoms_;
}

size_t PROGRAM::factCount() const {
    size_t count = 0;
    for (const FACT_SET& set : facts)
        count += set.size();
    return count;
}

void createDefaultObject() {
    PROGRAM_OBJECT object;
    object.identifier = TERM::constant("#defaultobject");
    program.objects.push_back(std::move(object));
    program.currentObject = 0;
}

namespace {

// A predicate that turns from EDB into IDB: its facts in the global store
// become body-less rules of the global rules, in fact-set order.
void moveFactsIntoRules(uint32_t predicate) {
    if (predicate >= program.facts.size()) return;
    FACT_SET& facts = program.facts[predicate];
    for (const ATOM& fact : facts.ordered())
        program.rules.emplace_back(std::vector<ATOM>{fact}, std::nullopt);
    facts.clear();
}

} // namespace

void storeRule(RULE rule) {
    if (rule.isFact()) {
        const uint32_t predicate = rule.head().front().predicate();
        const int32_t kind = predicateTable.kind(predicate);
        if (kind == PREDICATE_IDB) {
            program.rules.push_back(std::move(rule));
            return;
        }
        if (kind == PREDICATE_UNDETERMINED) predicateTable.setKind(predicate, PREDICATE_EDB);
        FACT_STORE& facts = program.factsOf(program.currentObject);
        if (facts.size() < predicateTable.size()) facts.resize(predicateTable.size());
        facts[predicate].insert(std::move(rule.head().front()));
        return;
    }
    for (const ATOM& atom : rule.head()) {
        const uint32_t predicate = atom.predicate();
        const int32_t kind = predicateTable.kind(predicate);
        if (kind == PREDICATE_IDB) continue;
        predicateTable.setKind(predicate, PREDICATE_IDB);
        if (kind == PREDICATE_EDB) moveFactsIntoRules(predicate);
    }
    if (!rule.isGround()) program.rulesGround = false;
    program.rulesOf(program.currentObject).push_back(std::move(rule));
}

void storeConstraint(std::span<const LITERAL> literals) {
    CONSTRAINT constraint{BODY(literals)};
    if (!constraint.isGround()) program.constraintsGround = false;
    program.constraints.push_back(std::move(constraint));
}

void storeWeakConstraint(std::span<const LITERAL> literals, TERM weight, TERM level) {
    WEAKCONSTRAINT weak{BODY(literals), false, weight, level};
    if (!weak.isGround()) program.weakConstraintsGround = false;
    program.weakConstraints.push_back(std::move(weak));
}

bool addStrongNegationConstraints() {
    bool clash = false;
    for (uint32_t negated : program.stronglyNegated) {
        const std::string& negatedName = predicateTable.name(negated);
        const uint32_t arity = predicateTable.arity(negated);
        // Every generated constraint over a predicate with arguments has variables.
        if (arity > 0) program.constraintsGround = false;
        const std::string_view name = std::string_view(negatedName).substr(1);
        const uint32_t positive = predicateTable.lookup(name);
        if (positive == UINT32_MAX) continue;
        if (predicateTable.arity(positive) != arity) {
            std::cout.flush();
            std::cerr << name << " and " << negatedName << " seen with different arities ("
                      << predicateTable.arity(positive) << " and " << arity << ", respectively).\n";
            clash = true;
            continue;
        }
        std::vector<TERM> variables;
        variables.reserve(arity);
        for (uint32_t i = 0; i < arity; ++i)
            variables.push_back(TERM::variable(i));
        CONSTRAINT constraint;
        constraint.body.add(LITERAL{ATOM(positive, variables)});
        constraint.body.add(LITERAL{ATOM(negated, variables)});
        constraint.generated = true;
        program.constraints.push_back(std::move(constraint));
    }
    return !clash;
}

} // namespace qor
