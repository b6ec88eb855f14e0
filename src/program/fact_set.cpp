// FACT_SET: arrival-order storage, an open-addressing duplicate index and a
// lazy sort into atom order. Sorting works on flat copies of order-preserving
// term keys instead of the atoms, whose argument blocks are scattered over
// the heap; a million facts then sort without a cache miss per comparison.
#include "program/predicate.hpp"
#include "program/store.hpp"

#include <algorithm>
#include <array>

namespace qor {

namespace {

constexpr uint64_t POSITION_MASK = 0xFFFFFFFFull;
constexpr size_t MINIMUM_SLOTS = 16;
// Fact sets whose atoms have up to this many arguments sort by flat keys.
constexpr size_t MAXIMUM_KEYED_ARITY = 8;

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

// The order of terms of one kind as unsigned 32-bit values: the variable
// number or constant index, or the integer value with its sign bit flipped.
uint32_t orderBits(TERM term) {
    return term.kind == TERM_INTEGER
               ? static_cast<uint32_t>(integerTable.value(term.value)) ^ 0x80000000u
               : term.value;
}
// A 64-bit image of any term whose unsigned order is the term order.
uint64_t sortKey(TERM term) {
    return (uint64_t{term.kind} << 32) | orderBits(term);
}

template <typename KEYED> void sortKeyed(std::vector<KEYED>& keyed, size_t sortedPrefix) {
    const auto less = [](const KEYED& a, const KEYED& b) { return a.key < b.key; };
    const auto middle = keyed.begin() + static_cast<std::ptrdiff_t>(sortedPrefix);
    std::sort(middle, keyed.end(), less);
    std::inplace_merge(keyed.begin(), middle, keyed.end(), less);
}

template <typename KEYED> void permute(std::vector<ATOM>& atoms, const std::vector<KEYED>& keyed) {
    std::vector<ATOM> sorted;
    sorted.reserve(atoms.size());
    for (const KEYED& entry : keyed) {
        sorted.push_back(std::move(atoms[entry.position]));
    }
    atoms.swap(sorted);
}

struct PACKED_ATOM {
    uint64_t key;
    uint32_t position; // in the atom vector before sorting
};

// The common case of one or two arguments with one term kind per argument
// position: both arguments' order bits fit one 64-bit key. Returns false,
// leaving the atoms untouched, when the kinds are mixed.
bool sortByPackedKeys(std::vector<ATOM>& atoms, size_t sortedPrefix, size_t arity) {
    const auto first = atoms.front().arguments();
    const uint32_t firstKind = first[0].kind;
    const uint32_t secondKind = arity == 2 ? first[1].kind : 0;
    std::vector<PACKED_ATOM> keyed(atoms.size());
    for (size_t i = 0; i < atoms.size(); ++i) {
        const auto args = atoms[i].arguments();
        if (args[0].kind != firstKind) return false;
        uint64_t key = orderBits(args[0]);
        if (arity == 2) {
            if (args[1].kind != secondKind) return false;
            key = (key << 32) | orderBits(args[1]);
        }
        keyed[i] = {key, static_cast<uint32_t>(i)};
    }
    sortKeyed(keyed, sortedPrefix);
    permute(atoms, keyed);
    return true;
}

template <size_t ARITY> struct KEYED_ATOM {
    std::array<uint64_t, ARITY> key;
    uint32_t position; // in the atom vector before sorting
};

// Sorts atoms of one ordinary predicate and one arity whose first
// `sortedPrefix` atoms are already in order.
template <size_t ARITY> void sortByKeys(std::vector<ATOM>& atoms, size_t sortedPrefix) {
    std::vector<KEYED_ATOM<ARITY>> keyed(atoms.size());
    for (size_t i = 0; i < atoms.size(); ++i) {
        const auto args = atoms[i].arguments();
        for (size_t j = 0; j < ARITY; ++j) {
            keyed[i].key[j] = sortKey(args[j]);
        }
        keyed[i].position = static_cast<uint32_t>(i);
    }
    sortKeyed(keyed, sortedPrefix);
    permute(atoms, keyed);
}

template <size_t... ARITIES>
void sortByKeys(std::vector<ATOM>& atoms, size_t sortedPrefix, size_t arity,
                std::index_sequence<ARITIES...>) {
    ((arity == ARITIES + 1 ? sortByKeys<ARITIES + 1>(atoms, sortedPrefix) : void()), ...);
}

void sortWithAtomOrder(std::vector<ATOM>& atoms, size_t sortedPrefix) {
    const auto less = [](const ATOM& a, const ATOM& b) { return a.compare(b) < 0; };
    const auto middle = atoms.begin() + static_cast<std::ptrdiff_t>(sortedPrefix);
    std::sort(middle, atoms.end(), less);
    std::inplace_merge(atoms.begin(), middle, atoms.end(), less);
}

// The common arity when every atom is an ordinary atom of the same predicate
// with the same number of arguments, else 0.
size_t commonArity(const std::vector<ATOM>& atoms) {
    const ATOM& first = atoms.front();
    if (first.isAggregate()) return 0;
    const size_t arity = first.arguments().size();
    for (const ATOM& atom : atoms) {
        if (atom.predicate() != first.predicate() || atom.arguments().size() != arity) return 0;
    }
    return arity;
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
    if (sortedPrefix_ == atoms_.size()) return atoms_;
    const size_t arity = commonArity(atoms_);
    if (arity == 0 || arity > MAXIMUM_KEYED_ARITY) {
        sortWithAtomOrder(atoms_, sortedPrefix_);
    } else if (arity > 2 || !sortByPackedKeys(atoms_, sortedPrefix_, arity)) {
        sortByKeys(atoms_, sortedPrefix_, arity, std::make_index_sequence<MAXIMUM_KEYED_ARITY>());
    }
    sortedPrefix_ = atoms_.size();
    // Positions moved; the index is rebuilt when it is next needed.
    std::vector<uint64_t>().swap(slots_);
    return atoms_;
}

std::vector<ATOM> FACT_SET::takeOrdered() {
    ordered();
    std::vector<ATOM> facts = std::move(atoms_);
    clear();
    return facts;
}

} // namespace qor
