/*
 * Implements the ground side of the program: a table giving each ground atom one id,
 * interpretations with true and undefined atoms per predicate, substitution, the ground rules and
 * constraints, and shared aggregate sets and functions. The hash indexes all use the same helpers
 * and the same order of calls: make room, probe, then write the slot that was found, since growing
 * moves entries. An aggregate atom goes through internAggregate, which shares its set, then its
 * function, then the atom. Interpretations sort lazily, so reading atoms in order may rearrange
 * them and drop their index. The print functions at the end turn ids back into text through
 * atomTable.
 */
#include "grounding/ground_program.hpp"

#include "driver/options.hpp"
#include "driver/report.hpp"
#include "program/hash.hpp"
#include "program/predicate.hpp"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <limits>

namespace qor {

// internAggregate uses the set table, the function table and groundProgram directly but takes the
// atom table as a parameter, so atoms can be interned into a table other than atomTable.
ATOM_TABLE atomTable;
GROUND_PROGRAM groundProgram;
GROUND_SET_TABLE groundSetTable;
AGGREGATE_FUNCTION_TABLE aggregateFunctionTable;

namespace {

// ---- Hashing ---------------------------------------------------------------
// Equal ground terms have equal words (constants and integers are interned),
// so hashing and comparing ordinary atoms never reads a table.

uint64_t word(TERM term) {
    return (uint64_t{term.kind} << 32) | term.value;
}

// Must agree with atomHash for ordinary atoms: both registerAtom overloads fill the same slots,
// and a difference would store one atom under two ids. Adding 1 keeps predicate 0 from reducing
// the start value to 0.
uint32_t hashTerms(uint32_t predicate, std::span<const TERM> arguments) {
    uint64_t h = (predicate + 1) * HASH_SEED;
    for (TERM term : arguments)
        h = hashMix(h, word(term));
    return hashFinish(h);
}

// Compares raw bytes, which works only while equal terms have identical bytes throughout. The
// empty test comes first because an empty span may have a null data pointer, which memcmp must not
// be given.
bool sameTerms(std::span<const TERM> a, std::span<const TERM> b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(TERM)) == 0);
}

// The atom's own function object takes precedence; after internAggregate only the index into the
// shared table is left. An index outside that table counts as having no function, and callers must
// handle the null result.
const AGGREGATEFUNCTION* functionOf(const AGGREGATE_ATOM& record) {
    if (record.function) return record.function.get();
    if (record.functionIndex < sharedAggregateFunctions.size()) {
        return sharedAggregateFunctions[record.functionIndex].get();
    }
    return nullptr;
}

// The result depends on element order, matching sameSet, which compares position by position.
uint64_t mixSet(uint64_t h, const AGGREGATE_SET& set) {
    h = hashMix(h, set.size());
    for (const AGGREGATE_ELEMENT& element : set)
        h = hashMix(hashMix(h, word(element.term)), element.atom);
    return h;
}

// aggregateHash hashes an atom of its conjunction, and atomHash in turn calls aggregateHash, so
// one of them has to be declared ahead.
uint32_t atomHash(const ATOM& atom);

// Covers exactly the fields that the aggregate comparison looks at, except
// the lower bound: the search changes the bounds of the stored function
// objects, and a lookup after that must still find the atom.
uint32_t aggregateHash(const ATOM& atom) {
    const AGGREGATE_ATOM& record = atom.aggregate();
    uint64_t h = (atom.predicate() + 1) * HASH_SEED;
    h = hashMix(h, word(record.lowerGuard));
    h = hashMix(h, word(record.upperGuard));
    // The three flags take separate bits: an inclusive lower guard, a strict upper guard and an
    // assignment give 4 + 0 + 1 = 5.
    h = hashMix(h, (uint64_t{record.lowerInclusive} << 2) | (uint64_t{record.upperInclusive} << 1) |
                   uint64_t{record.assignment});
    if (const AGGREGATEFUNCTION* function = functionOf(record)) {
        if (!function->conjunction.empty()) {
            h = hashMix(h, function->variables.size());
            for (TERM term : function->variables)
                h = hashMix(h, word(term));
            // Only the first conjunct enters the hash. Atoms that differ in later conjuncts share
            // a hash and are told apart by the comparison in sameAtom, at the cost of one more
            // compare.
            h = hashMix(h, atomHash(function->conjunction.literals().front().atom));
        }
        if (const AGGREGATE_SET* set = function->groundSet()) h = mixSet(h, *set);
    }
    return hashFinish(h);
}

uint32_t atomHash(const ATOM& atom) {
    if (atom.isAggregate()) return aggregateHash(atom);
    return hashTerms(atom.predicate(), atom.arguments());
}

// Equality of a stored atom with a key of the same predicate.
bool sameAtom(const ATOM& stored, const ATOM& key, bool aggregate) {
    // Ordinary atoms can be compared by their argument words alone because the caller has already
    // matched the predicate; aggregates need the full structural comparison.
    if (aggregate) return stored.compare(key) == 0;
    return sameTerms(stored.arguments(), key.arguments());
}

// ---- Open-addressing index -------------------------------------------------
// Slots hold the key's 32-bit hash in the high word and id + 1 in the low
// word (0 = empty); linear probing; the table is a power of two, at most half
// full.

constexpr uint64_t ID_MASK = 0xFFFFFFFFull;
constexpr size_t MINIMUM_SLOTS = 16;

uint64_t entryOf(uint32_t hash, size_t id) {
    return (uint64_t{hash} << 32) | (id + 1);
}
uint32_t idOf(uint64_t entry) {
    return static_cast<uint32_t>(entry & ID_MASK) - 1;
}

// Returns the smallest power of two from 16 up that leaves the table at most half full: 8 entries
// fit in 16 slots, 9 need 32.
size_t slotsFor(size_t count) {
    size_t size = MINIMUM_SLOTS;
    while (size < 2 * count)
        size *= 2;
    return size;
}

// Does not look for an equal entry, so the caller must know that the entry is absent and that a
// slot is free.
void place(std::vector<uint64_t>& slots, uint64_t entry) {
    const size_t mask = slots.size() - 1;
    size_t slot = (entry >> 32) & mask;
    while (slots[slot] != 0)
        slot = (slot + 1) & mask;
    slots[slot] = entry;
}

// Makes room for `count` entries.
void reserveSlots(std::vector<uint64_t>& slots, size_t count) {
    // Call this before probing: a rehash moves entries, and a slot index found earlier would point
    // elsewhere. A table without slots gets its first 16 here, as 2 * 1 > 0.
    if (2 * count <= slots.size()) return;
    std::vector<uint64_t> old(slotsFor(count), 0);
    old.swap(slots);
    for (uint64_t entry : old) {
        if (entry != 0) place(slots, entry);
    }
}

// The slot holding the entry for which `matches(id)` holds, or the empty
// slot where it belongs. `slots` must not be empty.
template <class Matches>
size_t probe(const std::vector<uint64_t>& slots, uint32_t hash, Matches&& matches) {
    // Termination depends on an empty slot being present, which the half-full limit provides.
    // `matches` is called only when all 32 hash bits agree, so most occupied slots are passed
    // without reading the stored key.
    const size_t mask = slots.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const uint64_t entry = slots[slot];
        if (entry == 0) return slot;
        if ((entry >> 32) == hash && matches(idOf(entry))) return slot;
    }
}

// Backward-shift deletion: later entries of the same probe run move up into
// the hole, so lookups never need tombstones.
void eraseSlot(std::vector<uint64_t>& slots, size_t hole) {
    const size_t mask = slots.size() - 1;
    for (size_t next = (hole + 1) & mask; slots[next] != 0; next = (next + 1) & mask) {
        const size_t home = (slots[next] >> 32) & mask;
        // An entry may fill the hole only if its home slot does not lie after the hole on the way
        // to `next`. With 16 slots, hole 15 and next 1, an entry with home 15 has distance 2 >= 2
        // and moves; one with home 0 has distance 1 and stays, because a lookup starting at slot 0
        // would never reach slot 15.
        if (((next - home) & mask) >= ((next - hole) & mask)) {
            slots[hole] = slots[next];
            hole = next;
        }
    }
    // The hole has by now travelled to the last entry that moved, so this clears a duplicate, or
    // the erased entry itself when nothing moved.
    slots[hole] = 0;
}

// ---- Aggregate sets and functions -------------------------------------------

bool sameSet(const AGGREGATE_SET& a, const AGGREGATE_SET& b) {
    // Sets with the same elements in a different order count as different, so sharing depends on
    // elements arriving in a consistent order.
    return &a == &b || (a.size() == b.size() &&
                        std::equal(a.begin(), a.end(), b.begin(),
                                   [](const AGGREGATE_ELEMENT& x, const AGGREGATE_ELEMENT& y) {
                                       return x.term == y.term && x.atom == y.atom;
                                   }));
}

bool sameConjunction(const BODY& a, const BODY& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const LITERAL& x, const LITERAL& y) {
               // Literals are matched by position, sign included; a reordered conjunction is not
               // equal.
               return x.negative == y.negative && x.atom.compare(y.atom) == 0;
           });
}

// Function objects are equal when they aggregate the same elements in the
// same state: same class, terms, conjunction, set, bounds and extra fields.
bool sameFunction(const AGGREGATEFUNCTION& a, const AGGREGATEFUNCTION& b) {
    // The static_casts further down rely on this test: equal codes have to mean equal classes.
    if (a.code != b.code || a.lowerBound != b.lowerBound || a.upperBound != b.upperBound) {
        return false;
    }
    if (!sameTerms(a.variables, b.variables) || !sameConjunction(a.conjunction, b.conjunction)) {
        return false;
    }
    const AGGREGATE_SET* setA = a.groundSet();
    const AGGREGATE_SET* setB = b.groundSet();
    // One function with a set and one without are different; after this test both pointers are
    // null or both can be dereferenced.
    if ((setA == nullptr) != (setB == nullptr)) return false;
    if (setA && !sameSet(*setA, *setB)) return false;
    if (const auto* times = dynamic_cast<const TIMESFUNCTION*>(&a)) {
        return times->product == static_cast<const TIMESFUNCTION&>(b).product;
    }
    if (const auto* max = dynamic_cast<const MAXFUNCTION*>(&a)) {
        const auto& other = static_cast<const MAXFUNCTION&>(b);
        return max->possibleExtreme == other.possibleExtreme &&
               max->trueExtreme == other.trueExtreme;
    }
    if (const auto* min = dynamic_cast<const MINFUNCTION*>(&a)) {
        const auto& other = static_cast<const MINFUNCTION&>(b);
        return min->possibleExtreme == other.possibleExtreme &&
               min->trueExtreme == other.trueExtreme;
    }
    return true;
}

// Hashes the bounds, unlike aggregateHash, because sameFunction distinguishes them. The product
// and the extremes are not hashed: functions that differ only there collide and are separated by
// sameFunction.
uint32_t functionHash(const AGGREGATEFUNCTION& function) {
    uint64_t h = hashMix(HASH_SEED, static_cast<uint32_t>(function.code));
    // The casts to unsigned stop a negative bound from being sign-extended: an upper bound of -1
    // fills the low half only and leaves the lower bound's half intact.
    h = hashMix(h, (uint64_t{static_cast<uint32_t>(function.lowerBound)} << 32) |
                   static_cast<uint32_t>(function.upperBound));
    for (TERM term : function.variables)
        h = hashMix(h, word(term));
    for (const LITERAL& literal : function.conjunction)
        h = hashMix(h, (uint64_t{atomHash(literal.atom)} << 1) | literal.negative);
    if (const AGGREGATE_SET* set = function.groundSet()) h = mixSet(h, *set);
    return hashFinish(h);
}

// Element atoms of aggregate sets print as their text, also under -satlike.
const bool groundAtomPrinterInstalled = [] {
    // The constant exists to run this assignment during static initialisation. The hook reads
    // atomTable only when it is called, so installing it does not depend on the table being ready.
    printGroundAtomHook = [](std::ostream& out, uint32_t atom) {
        atomTable.atomOf(atom).print(out);
    };
    return true;
}();

} // namespace

// ---- ATOM_TABLE --------------------------------------------------------------

size_t ATOM_TABLE::slotOf(const ATOM& atom, uint32_t hash) const {
    const bool aggregate = atom.isAggregate();
    const uint32_t predicate = atom.predicate();
    // The predicate is tested before sameAtom, which assumes that both atoms have the same one.
    // The slot returned may be empty; callers look at its entry to tell found from absent.
    return probe(slots_, hash, [&](uint32_t id) {
        const ATOM& stored = *atoms_[id];
        return stored.predicate() == predicate && sameAtom(stored, atom, aggregate);
    });
}

size_t ATOM_TABLE::slotOf(uint32_t predicate, std::span<const TERM> arguments,
                          uint32_t hash) const {
    return probe(slots_, hash, [&](uint32_t id) {
        const ATOM& stored = *atoms_[id];
        return stored.predicate() == predicate && sameTerms(stored.arguments(), arguments);
    });
}

void ATOM_TABLE::reserveOneMore() {
    // Room is made before the atom is known to be new, so a lookup of a known atom may also grow
    // the table. Doing it after the probe would invalidate the slot.
    reserveSlots(slots_, atoms_.size() + 1);
}

GROUND_ATOM ATOM_TABLE::store(ATOM atom, size_t slot, uint32_t hash) {
    // Checked before anything is changed. A frozen table still returns the ids of atoms it already
    // holds, because registerAtom comes here only for new ones.
    if (frozen_) internalError("freeze violation");
    const auto id = static_cast<GROUND_ATOM>(atoms_.size());
    // Each atom has its own allocation, so ATOM objects keep their address when the vector grows.
    atoms_.push_back(std::make_unique<ATOM>(std::move(atom)));
    slots_[slot] = entryOf(hash, id);
    return id;
}

GROUND_ATOM ATOM_TABLE::registerAtom(const ATOM& atom) {
    reserveOneMore();
    const uint32_t hash = atomHash(atom);
    const size_t slot = slotOf(atom, hash);
    if (slots_[slot] != 0) return idOf(slots_[slot]);
    return store(atom, slot, hash);
}

// Takes ordinary atoms as bare terms and builds an ATOM only when it has to be stored, so repeated
// registrations construct nothing.
GROUND_ATOM ATOM_TABLE::registerAtom(uint32_t predicate, std::span<const TERM> arguments) {
    reserveOneMore();
    const uint32_t hash = hashTerms(predicate, arguments);
    const size_t slot = slotOf(predicate, arguments, hash);
    if (slots_[slot] != 0) return idOf(slots_[slot]);
    return store(ATOM(predicate, arguments), slot, hash);
}

// The empty test also protects the probe: before the first registration the index may have no
// slots, and the mask would be computed from size 0.
GROUND_ATOM ATOM_TABLE::find(const ATOM& atom) const {
    if (atoms_.empty()) return NO_GROUND_ATOM;
    const uint64_t entry = slots_[slotOf(atom, atomHash(atom))];
    return entry != 0 ? idOf(entry) : NO_GROUND_ATOM;
}

GROUND_ATOM ATOM_TABLE::find(uint32_t predicate, std::span<const TERM> arguments) const {
    if (atoms_.empty()) return NO_GROUND_ATOM;
    const uint64_t entry = slots_[slotOf(predicate, arguments, hashTerms(predicate, arguments))];
    return entry != 0 ? idOf(entry) : NO_GROUND_ATOM;
}

// ---- GROUND_BODY -------------------------------------------------------------

void GROUND_BODY::computeFirstNegative() {
    // The result is the position of the first negative literal, or the number of literals when
    // there is none: 2 for "a, b, not c" and 3 for "a, b, c".
    const auto size = static_cast<uint32_t>(literals.size());
    firstNegative = 0;
    while (firstNegative < size && !literals[firstNegative].negative)
        ++firstNegative;
}

// ---- INTERPRETATION ------------------------------------------------------------

namespace {

// A 64-bit image of a term whose unsigned order is the term order: the kind,
// then the variable number or constant index, or the integer value with its
// sign bit flipped.
uint64_t sortKey(TERM term) {
    // Flipping the sign bit maps -1 to 0x7FFFFFFF, 0 to 0x80000000 and 1 to 0x80000001, so
    // unsigned comparison gives signed order. Integers are looked up by value because their table
    // index says nothing about their size. The null term's value word is ignored, so all nulls get
    // one key.
    const uint32_t bits = term.kind == TERM_INTEGER
                              ? static_cast<uint32_t>(integerTable.value(term.value)) ^ 0x80000000u
                              : (term.kind == TERM_NULL ? 0 : term.value);
    return (uint64_t{term.kind} << 32) | bits;
}

// An atom's sort key: its argument count, then its arguments' keys.
template <size_t WORDS> struct KEYED_ATOM {
    std::array<uint64_t, WORDS> key;
    // Counts from the start of the whole atom vector, not from `from`.
    uint32_t position;
};

// WORDS must be at least one more than the largest argument count, since word 0 holds the count
// itself.
template <size_t WORDS> void sortKeyed(std::vector<ATOM>& atoms, size_t from) {
    std::vector<KEYED_ATOM<WORDS>> keyed(atoms.size() - from);
    for (size_t i = 0; i < keyed.size(); ++i) {
        const std::span<const TERM> arguments = atoms[from + i].arguments();
        KEYED_ATOM<WORDS>& entry = keyed[i];
        // Atoms with fewer arguments leave words unused; zeroing them keeps the key fully defined.
        entry.key.fill(0);
        entry.key[0] = arguments.size();
        for (size_t j = 0; j < arguments.size(); ++j)
            entry.key[j + 1] = sortKey(arguments[j]);
        entry.position = static_cast<uint32_t>(from + i);
    }
    // Array comparison goes word by word from the front. The resulting order has to agree with
    // ATOM::compare, because ordered() merges this range with the prefix using that comparison.
    std::sort(keyed.begin(), keyed.end(),
              [](const KEYED_ATOM<WORDS>& a, const KEYED_ATOM<WORDS>& b) { return a.key < b.key; });
    // The atoms are moved out to a second vector first; writing them straight to their final
    // places would overwrite atoms that have not been moved yet.
    std::vector<ATOM> sorted;
    sorted.reserve(keyed.size());
    for (const KEYED_ATOM<WORDS>& entry : keyed)
        sorted.push_back(std::move(atoms[entry.position]));
    std::move(sorted.begin(), sorted.end(), atoms.begin() + static_cast<std::ptrdiff_t>(from));
}

// Sorts the ordinary atoms [from, end) into atom order through flat copies of
// their keys, so that a comparison reads no argument block and no integer
// table. Returns false, leaving the atoms untouched, for arities beyond four.
bool sortByKeys(std::vector<ATOM>& atoms, size_t from) {
    size_t arity = 0;
    for (size_t i = from; i < atoms.size(); ++i)
        arity = std::max(arity, atoms[i].arguments().size());
    // The key size is a template argument, so each supported arity needs its own case: arity 2
    // takes three words, the count and two term keys.
    switch (arity) {
    case 0:
        return true; // all equal arities of zero: a set holds at most one such atom
    case 1:
        sortKeyed<2>(atoms, from);
        return true;
    case 2:
        sortKeyed<3>(atoms, from);
        return true;
    case 3:
        sortKeyed<4>(atoms, from);
        return true;
    case 4:
        sortKeyed<5>(atoms, from);
        return true;
    default:
        // Makes ordered() fall back to std::sort with ATOM::compare.
        return false;
    }
}

} // namespace

// The atoms of one predicate in one part. Arrivals are appended; the prefix
// [0, sortedPrefix) is in atom order, and ordered() sorts the arrivals and
// merges them in. Positions move then, so the hash index is dropped and
// rebuilt at the next lookup.
struct INTERPRETATION::PredicateAtoms {
    std::vector<ATOM> atoms;
    std::vector<uint64_t> slots; // hash and position + 1; empty while stale
    size_t sortedPrefix = 0;
    bool aggregate = false; // atoms of an aggregate pseudo-predicate

    uint32_t hashOf(const ATOM& atom) const {
        return aggregate ? aggregateHash(atom) : hashTerms(atom.predicate(), atom.arguments());
    }

    void rebuildIndex() {
        // Sized for one atom more than present, so that an insertion right after a rebuild does
        // not grow the table again: 8 atoms already get 32 slots.
        slots.assign(slotsFor(atoms.size() + 1), 0);
        for (size_t position = 0; position < atoms.size(); ++position)
            place(slots, entryOf(hashOf(atoms[position]), position));
    }

    // Lookups need a current, non-empty index.
    void prepareLookup() {
        if (slots.empty()) rebuildIndex();
    }

    // Returns a slot, not a position; an empty slot means the atom is absent and is where append()
    // should write it.
    size_t find(const ATOM& atom, uint32_t hash) const {
        return probe(slots, hash,
                     [&](uint32_t position) { return sameAtom(atoms[position], atom, aggregate); });
    }

    size_t find(std::span<const TERM> arguments, uint32_t hash) const {
        return probe(slots, hash, [&](uint32_t position) {
            return sameTerms(atoms[position].arguments(), arguments);
        });
    }

    void append(ATOM atom, size_t slot, uint32_t hash) {
        // Has to come before the push, while atoms.size() is still the position the new atom will
        // take. `slot` must come from a probe made after the last change to the index.
        slots[slot] = entryOf(hash, atoms.size());
        // Atoms that arrive in order extend the sorted prefix and never need sorting.
        if (sortedPrefix == atoms.size() && (atoms.empty() || atoms.back().compare(atom) < 0)) {
            ++sortedPrefix;
        }
        atoms.push_back(std::move(atom));
    }

    // Removes the atom of `slot`; the last atom moves into its place.
    void erase(size_t slot) {
        // Read the position first, since eraseSlot overwrites this slot.
        const uint32_t position = idOf(slots[slot]);
        eraseSlot(slots, slot);
        const size_t last = atoms.size() - 1;
        if (position != last) {
            atoms[position] = std::move(atoms[last]);
            const uint32_t hash = hashOf(atoms[position]);
            // The entry is searched again because eraseSlot may have shifted it. It is recognised
            // by its old position rather than by content, as atoms[last] has been moved from and
            // can no longer be compared.
            const size_t moved = probe(slots, hash, [&](uint32_t p) { return p == last; });
            slots[moved] = entryOf(hash, position);
        }
        atoms.pop_back();
        // The former last atom now sits at `position`, out of order. Erasing position 3 of ten
        // sorted atoms therefore cuts the prefix to 3, while an erasure beyond the prefix leaves
        // it unchanged.
        sortedPrefix = std::min<size_t>(sortedPrefix, position);
    }

    const std::vector<ATOM>& ordered() {
        if (sortedPrefix < atoms.size()) {
            const auto less = [](const ATOM& a, const ATOM& b) { return a.compare(b) < 0; };
            const auto middle = atoms.begin() + static_cast<std::ptrdiff_t>(sortedPrefix);
            // Both ways sort just the arrivals and leave the prefix alone. Aggregates skip the key
            // sort because their order also depends on guards and functions, which the keys do not
            // hold.
            if (aggregate || !sortByKeys(atoms, sortedPrefix)) std::sort(middle, atoms.end(), less);
            std::inplace_merge(atoms.begin(), middle, atoms.end(), less);
            sortedPrefix = atoms.size();
            slots.clear();
        }
        return atoms;
    }
};

// These are defined here, below PredicateAtoms, because destroying or replacing the owned entries
// needs the complete type.
INTERPRETATION::INTERPRETATION() = default;
INTERPRETATION::~INTERPRETATION() = default;
INTERPRETATION::INTERPRETATION(INTERPRETATION&&) noexcept = default;
INTERPRETATION& INTERPRETATION::operator=(INTERPRETATION&&) noexcept = default;

// A const method that hands out a mutable pointer: lookups and ordered reads on a const
// INTERPRETATION may rebuild the index or sort the atoms, so they are not plain reads when threads
// share it. Null means that no atom of the predicate was ever inserted in this part since it was
// last cleared.
INTERPRETATION::PredicateAtoms* INTERPRETATION::entry(Part part, uint32_t predicate) const {
    const auto& entries = parts_[part];
    return predicate < entries.size() ? entries[predicate].get() : nullptr;
}

INTERPRETATION::PredicateAtoms& INTERPRETATION::makeEntry(Part part, uint32_t predicate) {
    auto& entries = parts_[part];
    if (predicate >= entries.size()) {
        // Growing to the full predicate count at once avoids a resize for each new predicate.
        // Entries are held by pointer, so references to them survive the resize.
        entries.resize(std::max<size_t>(predicate + 1, predicateTable.size()));
    }
    if (!entries[predicate]) {
        entries[predicate] = std::make_unique<PredicateAtoms>();
        // Set once at creation; it selects the hash and the comparison for all atoms of the entry,
        // so it must not change while atoms are stored.
        entries[predicate]->aggregate = predicateTable.kind(predicate) == PREDICATE_AGGREGATE;
    }
    return *entries[predicate];
}

bool INTERPRETATION::contains(Part part, const ATOM& atom) const {
    PredicateAtoms* atoms = entry(part, atom.predicate());
    // An entry without atoms is answered here, which spares building an index for it.
    if (!atoms || atoms->atoms.empty()) return false;
    atoms->prepareLookup();
    return atoms->slots[atoms->find(atom, atoms->hashOf(atom))] != 0;
}

bool INTERPRETATION::contains(Part part, uint32_t predicate,
                              std::span<const TERM> arguments) const {
    PredicateAtoms* atoms = entry(part, predicate);
    if (!atoms || atoms->atoms.empty()) return false;
    atoms->prepareLookup();
    return atoms->slots[atoms->find(arguments, hashTerms(predicate, arguments))] != 0;
}

// Returns true only if the atom was new. The index is made current, then large enough, and only
// then probed, because either step can move slots.
bool INTERPRETATION::insert(Part part, const ATOM& atom) {
    PredicateAtoms& atoms = makeEntry(part, atom.predicate());
    atoms.prepareLookup();
    reserveSlots(atoms.slots, atoms.atoms.size() + 1);
    const uint32_t hash = atoms.hashOf(atom);
    const size_t slot = atoms.find(atom, hash);
    if (atoms.slots[slot] != 0) return false;
    atoms.append(atom, slot, hash);
    if (part == POSITIVE) ++positiveCount_;
    return true;
}

bool INTERPRETATION::insert(Part part, uint32_t predicate, std::span<const TERM> arguments) {
    PredicateAtoms& atoms = makeEntry(part, predicate);
    atoms.prepareLookup();
    reserveSlots(atoms.slots, atoms.atoms.size() + 1);
    // Hashes terms directly, so this overload is for ordinary predicates; aggregate atoms are
    // indexed by aggregateHash and must use the ATOM overload.
    const uint32_t hash = hashTerms(predicate, arguments);
    const size_t slot = atoms.find(arguments, hash);
    if (atoms.slots[slot] != 0) return false;
    atoms.append(ATOM(predicate, arguments), slot, hash);
    if (part == POSITIVE) ++positiveCount_;
    return true;
}

// Works on the undefined part only, so positiveCount_ needs no update. Returns false when the atom
// was not there, and the remaining atoms may change position.
bool INTERPRETATION::eraseUndefined(const ATOM& atom) {
    PredicateAtoms* atoms = entry(UNDEFINED, atom.predicate());
    if (!atoms || atoms->atoms.empty()) return false;
    atoms->prepareLookup();
    const size_t slot = atoms->find(atom, atoms->hashOf(atom));
    if (atoms->slots[slot] == 0) return false;
    atoms->erase(slot);
    return true;
}

bool INTERPRETATION::eraseUndefined(uint32_t predicate, std::span<const TERM> arguments) {
    PredicateAtoms* atoms = entry(UNDEFINED, predicate);
    if (!atoms || atoms->atoms.empty()) return false;
    atoms->prepareLookup();
    // As in the matching insert, the term hash limits this overload to ordinary predicates.
    const size_t slot = atoms->find(arguments, hashTerms(predicate, arguments));
    if (atoms->slots[slot] == 0) return false;
    atoms->erase(slot);
    return true;
}

bool INTERPRETATION::isTrue(const LITERAL& literal, const SUBSTITUTION& substitution) const {
    // Arguments under the substitution, on the stack for the usual arities.
    constexpr size_t INLINE_ARITY = 16;
    const std::span<const TERM> written = literal.atom.arguments();
    std::array<TERM, INLINE_ARITY> inlineTerms;
    std::vector<TERM> heapTerms;
    std::span<TERM> terms;
    // Up to 16 arguments stay in the local array; longer atoms pay for one heap allocation.
    // `terms` views whichever storage is used and must not outlive this call.
    if (written.size() <= INLINE_ARITY) {
        terms = std::span<TERM>(inlineTerms.data(), written.size());
    } else {
        heapTerms.resize(written.size());
        terms = heapTerms;
    }
    std::transform(written.begin(), written.end(), terms.begin(),
                   [&](TERM term) { return substitution.apply(term); });
    const uint32_t predicate = literal.atom.predicate();
    if (!literal.negative) return contains(POSITIVE, predicate, terms);
    // A negative literal is true only if its atom is neither true nor undefined. For an undefined
    // atom both the positive and the negative literal therefore give false.
    return !contains(POSITIVE, predicate, terms) && !contains(UNDEFINED, predicate, terms);
}

const std::vector<ATOM>& INTERPRETATION::atoms(Part part, uint32_t predicate) const {
    // A reference has to be returned even for a predicate without an entry, so all such calls
    // share this empty vector.
    static const std::vector<ATOM> none;
    PredicateAtoms* atoms = entry(part, predicate);
    // The reference is to the live vector: a later insertion or erasure in the same part and
    // predicate can reallocate or reorder it while a caller iterates.
    return atoms ? atoms->ordered() : none;
}

uint32_t INTERPRETATION::count(Part part, uint32_t predicate) const {
    const PredicateAtoms* atoms = entry(part, predicate);
    return atoms ? static_cast<uint32_t>(atoms->atoms.size()) : 0;
}

// This is a bound for looping over predicate numbers, not the number of predicates that have
// atoms; makeEntry sizes the vectors well beyond the used entries.
uint32_t INTERPRETATION::predicateCount() const {
    return static_cast<uint32_t>(std::max(parts_[POSITIVE].size(), parts_[UNDEFINED].size()));
}

// Discards the entries with their indexes, so references obtained from atoms() for this part are
// dead afterwards.
void INTERPRETATION::clear(Part part) {
    parts_[part].clear();
    if (part == POSITIVE) positiveCount_ = 0;
}

void INTERPRETATION::clear() {
    clear(POSITIVE);
    clear(UNDEFINED);
}

// ---- SUBSTITUTION --------------------------------------------------------------

namespace {

// A guard under the substitution, made inclusive when it is an integer: a
// strict guard moves one step inwards (`step` is +1 for the lower guard, -1
// for the upper one). A guard whose step would leave the 32-bit range stays
// strict, which keeps its meaning.
TERM inclusiveGuard(TERM guard, bool& inclusive, int step) {
    if (!guard.isInteger() || inclusive) return guard;
    // Computed in 64 bits so the step itself cannot overflow. A strict lower guard 3 becomes an
    // inclusive 4, and a strict upper guard 10 an inclusive 9; a strict lower guard 2147483647
    // would become 2147483648 and is returned unchanged with `inclusive` still false.
    const int64_t value = int64_t{guard.integerValue()} + step;
    if (value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max()) {
        return guard;
    }
    inclusive = true;
    return TERM::integer(static_cast<int32_t>(value));
}

} // namespace

ATOM SUBSTITUTION::apply(const ATOM& atom) const {
    ATOM result(atom); // deep: an aggregate atom gets its own function object
    if (!atom.isAggregate()) {
        for (TERM& term : result.arguments())
            term = apply(term);
        return result;
    }
    AGGREGATE_ATOM& record = result.aggregate();
    // Only a function object owned by the atom is rewritten. One referred to by index is shared
    // with other atoms, so it is left as it is.
    if (record.function) {
        for (LITERAL& literal : record.function->conjunction.literals())
            literal.atom = apply(literal.atom);
    }
    record.lowerGuard = inclusiveGuard(apply(record.lowerGuard), record.lowerInclusive, +1);
    record.upperGuard = inclusiveGuard(apply(record.upperGuard), record.upperInclusive, -1);
    return result;
}

void SUBSTITUTION::apply(std::span<const TERM> arguments, std::vector<TERM>& out) const {
    // `out` is overwritten and its storage reused between calls. `arguments` must not view `out`,
    // since the resize may reallocate it.
    out.resize(arguments.size());
    std::transform(arguments.begin(), arguments.end(), out.begin(),
                   [&](TERM term) { return apply(term); });
}

// ---- GROUND_PROGRAM --------------------------------------------------------------

void GROUND_PROGRAM::addRule(std::span<const GROUND_ATOM> head, const GROUND_BODY* body) {
    GROUND_RULE& rule = rules.emplace_back();
    rule.head.assign(head.begin(), head.end());
    // A null body marks a fact: rule.body stays null and print() leaves out the ":-". Otherwise
    // the literals are copied, so the caller can reuse its body buffer.
    if (body) {
        rule.body = std::make_unique<GROUND_BODY>();
        rule.body->literals = body->literals;
        rule.body->computeFirstNegative();
    }
}

void GROUND_PROGRAM::addConstraint(std::span<const GROUND_LITERAL> body) {
    GROUND_CONSTRAINT& constraint = constraints.emplace_back();
    constraint.body.literals.assign(body.begin(), body.end());
    constraint.body.computeFirstNegative();
}

void GROUND_PROGRAM::addWeakConstraint(std::span<const GROUND_LITERAL> body, TERM weight,
                                       TERM level) {
    // With an empty body the weak constraint is violated in every answer set, so it is kept apart
    // from those that still depend on atoms.
    auto& container = body.empty() ? violatedWeakConstraints : weakConstraints;
    GROUND_WEAKCONSTRAINT& weak = container.emplace_back();
    weak.body.literals.assign(body.begin(), body.end());
    weak.body.computeFirstNegative();
    weak.weight = weight;
    weak.level = level;
    // Done for both containers, so maxLevel also covers levels that occur only in weak constraints
    // with an empty body.
    raiseMaxLevel(level);
}

void GROUND_PROGRAM::raiseMaxLevel(TERM level) {
    // The cast expects a positive integer term; groundLevel enforces that for levels given by a
    // variable.
    maxLevel = std::max(maxLevel, static_cast<uint32_t>(level.integerValue()));
}

void GROUND_PROGRAM::releaseRulesAndConstraints() {
    // Swapping with a temporary gives the memory back, whereas clear() would keep the capacity.
    std::vector<GROUND_RULE>().swap(rules);
    std::vector<GROUND_CONSTRAINT>().swap(constraints);
}

// ---- Aggregate tables ------------------------------------------------------------

uint32_t GROUND_SET_TABLE::registerSet(const AGGREGATE_SET& set) {
    reserveSlots(slots_, sharedAggregateSets.size() + 1);
    const uint32_t hash = hashFinish(mixSet(HASH_SEED, set));
    const size_t slot =
        probe(slots_, hash, [&](uint32_t id) { return sameSet(sharedAggregateSets[id], set); });
    if (slots_[slot] != 0) return idOf(slots_[slot]);
    // The id is the set's position in sharedAggregateSets, and the index stores nothing else about
    // it, so that vector must not be reordered.
    const auto id = static_cast<uint32_t>(sharedAggregateSets.size());
    sharedAggregateSets.push_back(set);
    slots_[slot] = entryOf(hash, id);
    return id;
}

AGGREGATE_FUNCTION_TABLE::Registration
AGGREGATE_FUNCTION_TABLE::registerFunction(const AGGREGATEFUNCTION& function) {
    reserveSlots(slots_, sharedAggregateFunctions.size() + 1);
    const uint32_t hash = functionHash(function);
    // Probing compares against the shared objects in their current state, bounds included, so a
    // function whose stored twin has since changed is registered as a new one.
    const size_t slot = probe(slots_, hash, [&](uint32_t id) {
        return sameFunction(*sharedAggregateFunctions[id], function);
    });
    if (slots_[slot] != 0) return {idOf(slots_[slot]), false};
    const auto id = static_cast<uint32_t>(sharedAggregateFunctions.size());
    // The table keeps its own clone; the caller's object may be changed or destroyed afterwards.
    sharedAggregateFunctions.emplace_back(function.clone());
    slots_[slot] = entryOf(hash, id);
    return {id, true};
}

GROUND_ATOM internAggregate(ATOM& atom, ATOM_TABLE& atoms) {
    // The set and the function object go into their tables before the atom
    // is stored, so that the atom table's copy refers to both by index like
    // `atom` does: atoms with equal functions then share one object.
    AGGREGATE_ATOM& record = atom.aggregate();
    if (record.function) {
        AGGREGATEFUNCTION& function = *record.function;
        if (function.set) {
            function.setIndex = groundSetTable.registerSet(*function.set);
            // The set is released before the function is registered, so the clone in the shared
            // table carries the set's index and not another copy of the set.
            function.set.reset();
        }
        const auto [index, isNew] = aggregateFunctionTable.registerFunction(function);
        // Counts distinct functions, not atoms: a second atom with an equal function leaves the
        // number as it is.
        if (isNew) ++groundProgram.groundAggregateCount;
        record.functionIndex = index;
        record.function.reset();
    }
    return atoms.registerAtom(atom);
}

// ---- Weights, levels and the violated-constraint explanation ----------------------

void weightError(const WEAKCONSTRAINT& weak) {
    // Standard output is flushed first so that text already produced is not overtaken by the
    // message on the error stream.
    std::cout.flush();
    std::cerr << "Weight must be a non-negative integer in " << weak << '\n';
    exitNow(1);
}

void levelError(const WEAKCONSTRAINT& weak) {
    std::cout.flush();
    std::cerr << "Level must be a positive integer in " << weak << '\n';
    exitNow(1);
}

TERM groundWeight(const WEAKCONSTRAINT& weak, const SUBSTITUTION& substitution) {
    // A weight written as a constant is returned as it stands and taken to be in thousandths
    // already; only a value bound to a variable is checked and scaled here.
    if (!weak.weight.isVariable()) return weak.weight;
    const TERM value = substitution.apply(weak.weight);
    if (!value.isInteger() || value.integerValue() < 0) weightError(weak);
    // Weights are held in thousandths; one whose thousandths do not fit the
    // 32-bit integer terms cannot be represented and is refused like a bad one.
    const int64_t scaled = int64_t{value.integerValue()} * 1000;
    // The largest weight that passes is 2147483, giving 2147483000; 2147484 would exceed
    // 2147483647. A variable bound to 7 yields 7000, and print() divides it back to 7.
    if (scaled > std::numeric_limits<int32_t>::max()) weightError(weak);
    return TERM::integer(static_cast<int32_t>(scaled));
}

// Levels are not scaled, and zero is refused here although a weight of zero is accepted.
TERM groundLevel(const WEAKCONSTRAINT& weak, const SUBSTITUTION& substitution) {
    if (!weak.level.isVariable()) return weak.level;
    const TERM value = substitution.apply(weak.level);
    if (!value.isInteger() || value.integerValue() <= 0) levelError(weak);
    return value;
}

void explainViolatedConstraint(const CONSTRAINT& constraint) {
    // The constraint printed last negates an atom that no rule derives, so its body always holds
    // and the output has no answer set either. The rules and constraints collected so far are then
    // no longer needed.
    std::cout << "% The following constraint will always be violated\n% " << constraint
              << "\n% so this program does not have any answer set.\n"
                 ":- not a_Constant_Never_Occurring_In_Regular_Programs.\n";
    groundProgram.releaseRulesAndConstraints();
}

// ---- Text forms --------------------------------------------------------------------

void printGroundAtom(std::ostream& out, GROUND_ATOM atom) {
    const ATOM& stored = atomTable.atomOf(atom);
    // With options.satlike an ordinary atom is written as its numeric id; aggregates keep their
    // text form.
    if (options.satlike && !stored.isAggregate()) {
        out << atom;
    } else {
        stored.print(out);
    }
}

void print(std::ostream& out, GROUND_LITERAL literal) {
    if (literal.negative) out << "not ";
    printGroundAtom(out, literal.atom);
}

void print(std::ostream& out, const GROUND_BODY& body) {
    bool first = true;
    for (GROUND_LITERAL literal : body.literals) {
        if (!first) out << ", ";
        first = false;
        print(out, literal);
    }
}

void print(std::ostream& out, const GROUND_RULE& rule) {
    bool first = true;
    for (GROUND_ATOM atom : rule.head) {
        if (!first) out << " v ";
        first = false;
        printGroundAtom(out, atom);
    }
    // Facts have no body object, so "a v b" without one prints as "a v b." and nothing more.
    if (rule.body) {
        out << " :- ";
        print(out, *rule.body);
    }
    out << '.';
}

void print(std::ostream& out, const GROUND_CONSTRAINT& constraint) {
    out << ":- ";
    print(out, constraint.body);
    out << '.';
}

void print(std::ostream& out, const GROUND_WEAKCONSTRAINT& weak) {
    out << ":~ ";
    print(out, weak.body);
    out << ". [" << weak.weight.integerValue() / 1000 << ':' << weak.level.integerValue() << ']';
}

} // namespace qor
