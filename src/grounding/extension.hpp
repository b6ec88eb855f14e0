// EXTENSION: the atoms of one predicate as the instantiator sees them while a
// program is grounded. Every atom met (EDB fact, derived atom, or an atom only
// looked up under "not") is stored once under a dense local id, its arguments
// in one flat term vector in order of arrival; its membership in the parts of
// I, Delta and the new Delta is a set of state bits, and each part is a list
// of ids put into atom order on demand. Owned by the instantiator; ids stay
// valid for the whole grounding, atoms are never removed.
#pragma once

#include "grounding/ground_program.hpp"
#include "program/term.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace qor {

// State bits of an atom; an atom may be in several parts only as stated in
// EXTENSION (undefined in I and true in Delta is the one overlap).
enum AtomState : uint8_t {
    STATE_FACT = 1,             // EDB fact of a predicate defined by facts only
    STATE_I_POSITIVE = 2,       // true in I
    STATE_I_UNDEFINED = 4,      // undefined in I
    STATE_DELTA_POSITIVE = 8,   // true in Delta
    STATE_DELTA_UNDEFINED = 16, // undefined in Delta
    STATE_NEW_POSITIVE = 32,    // true in the new Delta
    STATE_NEW_UNDEFINED = 64,   // undefined in the new Delta
};

// The parts whose atoms can be enumerated, in the order candidates are taken.
enum ExtensionPart : uint8_t {
    PART_FACTS = 0,
    PART_I_POSITIVE = 1,
    PART_I_UNDEFINED = 2,
    PART_DELTA_POSITIVE = 3,
    PART_DELTA_UNDEFINED = 4,
    PART_COUNT = 5,
};

// The state bit that marks membership in `part`.
inline uint8_t stateOf(ExtensionPart part) {
    constexpr uint8_t bits[PART_COUNT] = {STATE_FACT, STATE_I_POSITIVE, STATE_I_UNDEFINED,
                                          STATE_DELTA_POSITIVE, STATE_DELTA_UNDEFINED};
    return bits[part];
}

class EXTENSION;

// Ids of one extension, kept as a sorted prefix followed by arrivals; the
// arrivals are sorted and merged in when the list is read in atom order, and
// ids that left the part meanwhile are dropped then.
class ATOM_LIST {
  public:
    void append(uint32_t id) { ids_.push_back(id); }
    // For a caller that appends in atom order: the id extends the sorted
    // prefix when nothing unsorted precedes it.
    void appendOrdered(uint32_t id) {
        if (sorted_ == ids_.size()) ++sorted_;
        ids_.push_back(id);
    }
    void clear() {
        ids_.clear();
        sorted_ = 0;
    }
    bool empty() const { return ids_.empty(); }
    size_t size() const { return ids_.size(); }
    // The ids in atom order. Ids whose state lost `stateBit` are dropped
    // when arrivals are sorted in; until then callers skip them.
    std::span<const uint32_t> ordered(const EXTENSION& extension, uint8_t stateBit);
    // The ids in arrival order since the last ordering (stale ids included).
    std::span<const uint32_t> raw() const { return ids_; }

  private:
    std::vector<uint32_t> ids_;
    size_t sorted_ = 0; // [0, sorted_) is in atom order
};

class EXTENSION {
  public:
    static constexpr uint32_t NONE = UINT32_MAX;

    EXTENSION(uint32_t predicate, uint32_t arity);

    uint32_t predicate() const { return predicate_; }
    uint32_t arity() const { return arity_; }
    uint32_t size() const { return static_cast<uint32_t>(state_.size()); }

    std::span<const TERM> arguments(uint32_t id) const {
        return {terms_.data() + size_t{id} * arity_, arity_};
    }
    uint8_t state(uint32_t id) const { return state_[id]; }
    bool has(uint32_t id, uint8_t bits) const { return (state_[id] & bits) != 0; }
    // The atom's id in the ATOM_TABLE, registered on first need.
    GROUND_ATOM groundAtom(uint32_t id);

    // Id of the atom with these arguments, or NONE; allocates nothing.
    uint32_t find(std::span<const TERM> arguments) const;
    // Id of the atom, stored (in no part) when it is new. Invalidates spans
    // returned by arguments().
    uint32_t findOrAdd(std::span<const TERM> arguments);

    // Negative, zero or positive as the atom order of the two atoms' arguments.
    int compare(uint32_t a, uint32_t b) const;

    // The ids of one part in atom order.
    std::span<const uint32_t> ordered(ExtensionPart part) {
        return parts_[part].ordered(*this, stateOf(part));
    }

    // Facts of a predicate defined by facts only, stored once at creation,
    // in atom order.
    void addFact(std::span<const TERM> arguments);

    // The new Delta: an atom becomes true, or undefined, in the current
    // iteration. A true atom leaves the undefined part of the new Delta.
    void addNewPositive(uint32_t id);
    void addNewUndefined(uint32_t id);
    bool hasNewAtoms() const { return !newPositive_.empty() || !newUndefined_.empty(); }

    // Start of an iteration: the new Delta becomes Delta (Delta is empty).
    void promoteNewDelta();
    // Delta's ids, in atom order.
    std::span<const uint32_t> deltaPositive() { return ordered(PART_DELTA_POSITIVE); }
    std::span<const uint32_t> deltaUndefined() { return ordered(PART_DELTA_UNDEFINED); }
    // End of an iteration: Delta's atoms move into I (a true atom leaves the
    // undefined part of I); Delta is empty afterwards.
    void mergeDeltaIntoI();

    // Rebuilding the undefined part of I after the ground rules were
    // compacted: empty it, then mark the atoms that stay undefined.
    void clearIUndefined();
    void markIUndefined(uint32_t id);

    // Number of distinct value words at argument `position` over the atoms of
    // the facts, of I and of Delta (the value word alone, without the kind).
    uint32_t distinctValues(uint32_t position) const {
        return static_cast<uint32_t>(distinct_[position].count);
    }
    // Recounts the distinct values from the current parts.
    void recountDistinct();

  private:
    // Open-addressing set of 32-bit value words (one per argument position).
    struct VALUE_SET {
        std::vector<uint32_t> slots; // value + 1, 0 = empty
        size_t count = 0;
        void insert(uint32_t value);
        void clear() {
            slots.clear();
            count = 0;
        }
    };

    uint32_t hashOf(std::span<const TERM> arguments) const;
    static uint64_t slotEntry(uint32_t hash, uint32_t id);
    // The slot holding the atom, or the empty slot where it belongs.
    size_t probe(std::span<const TERM> arguments, uint32_t hash) const;
    void grow();
    void countDistinct(uint32_t id);

    uint32_t predicate_;
    uint32_t arity_;
    std::vector<TERM> terms_;         // arity_ terms per atom, by id
    std::vector<uint8_t> state_;      // AtomState bits, by id
    std::vector<GROUND_ATOM> ground_; // ATOM_TABLE id, NO_GROUND_ATOM until registered
    std::vector<uint64_t> slots_;     // open addressing: hash << 32 | id + 1, 0 = empty
    ATOM_LIST parts_[PART_COUNT];
    std::vector<uint32_t> newPositive_;  // the new Delta, in arrival order
    std::vector<uint32_t> newUndefined_; // may hold ids that became true since
    std::vector<VALUE_SET> distinct_;    // per argument position
};

} // namespace qor
