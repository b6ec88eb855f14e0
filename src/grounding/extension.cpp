#include "grounding/extension.hpp"

#include "program/hash.hpp"

#include <algorithm>

namespace qor {

namespace {

// The predicate stays out of the hash because one extension holds a single predicate. The kind
// sits above the value word, so terms of different kinds with the same value word still feed
// different words.
uint32_t mixWords(std::span<const TERM> arguments) {
    uint64_t h = HASH_SEED;
    for (TERM term : arguments)
        h = hashMix(h, (uint64_t{term.kind} << 32) | term.value);
    return hashFinish(h);
}

// `a` carries no length: the caller guarantees b.size() readable terms there. With no arguments
// the loop does not run and the result is true, so a predicate of arity 0 has a single atom.
bool sameTerms(const TERM* a, std::span<const TERM> b) {
    for (size_t i = 0; i < b.size(); ++i) {
        if (!(a[i] == b[i])) return false;
    }
    return true;
}

} // namespace

std::span<const uint32_t> ATOM_LIST::ordered(const EXTENSION& extension, uint8_t stateBit) {
    if (sorted_ < ids_.size()) {
        // Ids that left the part since the last ordering go now; the arrivals
        // are sorted and merged behind the remaining sorted prefix.
        size_t kept = 0;
        // Dropping ids keeps the order of the rest, so the survivors of the sorted prefix remain
        // sorted. With ids {4, 9, 2, 7, 1}, sorted_ = 3 and 9 gone, the list becomes {4, 2, 7, 1}
        // and keptPrefix is 2, so only {7, 1} needs sorting before the merge.
        size_t keptPrefix = 0;
        for (size_t i = 0; i < ids_.size(); ++i) {
            if (!extension.has(ids_[i], stateBit)) continue;
            if (i < sorted_) ++keptPrefix;
            ids_[kept++] = ids_[i];
        }
        ids_.resize(kept);
        const auto less = [&](uint32_t a, uint32_t b) { return extension.compare(a, b) < 0; };
        const auto middle = ids_.begin() + static_cast<std::ptrdiff_t>(keptPrefix);
        std::sort(middle, ids_.end(), less);
        std::inplace_merge(ids_.begin(), middle, ids_.end(), less);
        sorted_ = ids_.size();
    }
    return ids_;
}

// The slot count must be a power of two, since probe and grow turn a hash into a slot with a mask.
EXTENSION::EXTENSION(uint32_t predicate, uint32_t arity)
    : predicate_(predicate), arity_(arity), slots_(16, 0), distinct_(arity) {}

uint32_t EXTENSION::hashOf(std::span<const TERM> arguments) const {
    return mixWords(arguments);
}

GROUND_ATOM EXTENSION::groundAtom(uint32_t id) {
    if (ground_[id] == NO_GROUND_ATOM)
        ground_[id] = atomTable.registerAtom(predicate_, arguments(id));
    return ground_[id];
}

// Slots hold the hash in the high word and id + 1 in the low word, so a
// probe touches the atom's terms only when the hashes agree.
uint64_t EXTENSION::slotEntry(uint32_t hash, uint32_t id) {
    return (uint64_t{hash} << 32) | (id + 1);
}

// The loop ends only at a match or an empty slot; findOrAdd keeps at least half the slots empty,
// so one is always reached.
size_t EXTENSION::probe(std::span<const TERM> arguments, uint32_t hash) const {
    const size_t mask = slots_.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const uint64_t entry = slots_[slot];
        if (entry == 0) return slot;
        if ((entry >> 32) == hash &&
            sameTerms(terms_.data() + size_t{static_cast<uint32_t>(entry) - 1} * arity_,
                      arguments)) {
            return slot;
        }
    }
}

uint32_t EXTENSION::find(std::span<const TERM> arguments) const {
    const uint64_t entry = slots_[probe(arguments, hashOf(arguments))];
    return entry == 0 ? NONE : static_cast<uint32_t>(entry) - 1;
}

uint32_t EXTENSION::findOrAdd(std::span<const TERM> arguments) {
    const uint32_t hash = hashOf(arguments);
    const size_t slot = probe(arguments, hash);
    if (slots_[slot] != 0) return static_cast<uint32_t>(slots_[slot]) - 1;
    // size() is the length of state_, so the id is taken before the push. terms_, state_ and
    // ground_ must grow together, or ids would stop matching their entries.
    const uint32_t id = size();
    terms_.insert(terms_.end(), arguments.begin(), arguments.end());
    state_.push_back(0);
    ground_.push_back(NO_GROUND_ATOM);
    slots_[slot] = slotEntry(hash, id);
    // Growth comes after the slot is written because `slot` is an index into the old table. The
    // ninth atom makes 18 > 16 and doubles the table to 32.
    if (2 * size_t{size()} > slots_.size()) grow();
    return id;
}

// Entries carry their hash in the high word, so rehashing reads no terms, and being distinct they
// need no equality test.
void EXTENSION::grow() {
    std::vector<uint64_t> slots(slots_.size() * 2, 0);
    const size_t mask = slots.size() - 1;
    for (uint64_t entry : slots_) {
        if (entry == 0) continue;
        size_t slot = (entry >> 32) & mask;
        while (slots[slot] != 0)
            slot = (slot + 1) & mask;
        slots[slot] = entry;
    }
    slots_.swap(slots);
}

int EXTENSION::compare(uint32_t a, uint32_t b) const {
    const TERM* x = terms_.data() + size_t{a} * arity_;
    const TERM* y = terms_.data() + size_t{b} * arity_;
    for (uint32_t i = 0; i < arity_; ++i) {
        if (int c = qor::compare(x[i], y[i]); c != 0) return c;
    }
    return 0;
}

// A repeated fact returns early. New ones go in through appendOrdered, so facts arriving in atom
// order are never sorted later.
void EXTENSION::addFact(std::span<const TERM> arguments) {
    const uint32_t id = findOrAdd(arguments);
    if (has(id, STATE_FACT)) return;
    state_[id] |= STATE_FACT;
    parts_[PART_FACTS].appendOrdered(id);
    countDistinct(id);
}

// The id stays in newUndefined_ when its undefined bit is cleared; promoteNewDelta skips it there.
// Nothing checks for an id already listed, so callers add an id once per iteration.
void EXTENSION::addNewPositive(uint32_t id) {
    state_[id] &= static_cast<uint8_t>(~STATE_NEW_UNDEFINED);
    state_[id] |= STATE_NEW_POSITIVE;
    newPositive_.push_back(id);
}

void EXTENSION::addNewUndefined(uint32_t id) {
    state_[id] |= STATE_NEW_UNDEFINED;
    newUndefined_.push_back(id);
}

void EXTENSION::promoteNewDelta() {
    for (uint32_t id : newPositive_) {
        state_[id] =
            static_cast<uint8_t>((state_[id] & ~STATE_NEW_POSITIVE) | STATE_DELTA_POSITIVE);
        parts_[PART_DELTA_POSITIVE].append(id);
        countDistinct(id);
    }
    for (uint32_t id : newUndefined_) {
        // An atom that became true later in the same iteration went to the
        // positive part instead.
        if (!has(id, STATE_NEW_UNDEFINED)) continue;
        state_[id] =
            static_cast<uint8_t>((state_[id] & ~STATE_NEW_UNDEFINED) | STATE_DELTA_UNDEFINED);
        parts_[PART_DELTA_UNDEFINED].append(id);
        countDistinct(id);
    }
    newPositive_.clear();
    newUndefined_.clear();
}

void EXTENSION::mergeDeltaIntoI() {
    for (uint32_t id : parts_[PART_DELTA_POSITIVE].raw()) {
        state_[id] = static_cast<uint8_t>(
            (state_[id] & ~(STATE_DELTA_POSITIVE | STATE_I_UNDEFINED)) | STATE_I_POSITIVE);
        parts_[PART_I_POSITIVE].append(id);
    }
    for (uint32_t id : parts_[PART_DELTA_UNDEFINED].raw()) {
        state_[id] =
            static_cast<uint8_t>((state_[id] & ~STATE_DELTA_UNDEFINED) | STATE_I_UNDEFINED);
        parts_[PART_I_UNDEFINED].append(id);
    }
    parts_[PART_DELTA_POSITIVE].clear();
    parts_[PART_DELTA_UNDEFINED].clear();
}

void EXTENSION::clearIUndefined() {
    for (uint32_t id : parts_[PART_I_UNDEFINED].raw())
        state_[id] &= static_cast<uint8_t>(~STATE_I_UNDEFINED);
    parts_[PART_I_UNDEFINED].clear();
}

void EXTENSION::markIUndefined(uint32_t id) {
    if (has(id, STATE_I_UNDEFINED)) return;
    state_[id] |= STATE_I_UNDEFINED;
    parts_[PART_I_UNDEFINED].append(id);
}

void EXTENSION::VALUE_SET::insert(uint32_t value) {
    // The test precedes the insertion so that the probe below finds an empty slot. An unused set
    // has no slots: 2 > 0 allocates 16, and the ninth value (18 > 16) moves to 32.
    if (2 * (count + 1) > slots.size()) {
        std::vector<uint32_t> old(std::max<size_t>(16, slots.size() * 2), 0);
        old.swap(slots);
        const size_t mask = slots.size() - 1;
        for (uint32_t entry : old) {
            if (entry == 0) continue;
            // This must stay the same formula as in the probe below; otherwise a stored value
            // would be missed after growth and counted twice.
            size_t slot = (entry * 0x9E3779B1u) & mask;
            while (slots[slot] != 0)
                slot = (slot + 1) & mask;
            slots[slot] = entry;
        }
    }
    const uint32_t entry = value + 1;
    const size_t mask = slots.size() - 1;
    size_t slot = (entry * 0x9E3779B1u) & mask;
    while (slots[slot] != 0) {
        if (slots[slot] == entry) return;
        slot = (slot + 1) & mask;
    }
    slots[slot] = entry;
    ++count;
}

void EXTENSION::countDistinct(uint32_t id) {
    const TERM* terms = terms_.data() + size_t{id} * arity_;
    for (uint32_t i = 0; i < arity_; ++i)
        distinct_[i].insert(terms[i].value);
}

void EXTENSION::recountDistinct() {
    for (VALUE_SET& values : distinct_)
        values.clear();
    // Atoms of the new Delta are left out, as promoteNewDelta counts them when they enter Delta.
    constexpr uint8_t counted = STATE_FACT | STATE_I_POSITIVE | STATE_I_UNDEFINED |
                                STATE_DELTA_POSITIVE | STATE_DELTA_UNDEFINED;
    for (uint32_t id = 0; id < size(); ++id) {
        if (has(id, counted)) countDistinct(id);
    }
}

} // namespace qor
