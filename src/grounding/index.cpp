#include "grounding/index.hpp"

#include "program/predicate.hpp"

#include <ostream>

namespace qor {

namespace {

// The upper half of the product is used because it depends on both kind and value. Kind is shifted
// above bit 31 and cannot reach the lower half, where terms differing just in kind would collide.
uint32_t keyHash(TERM key) {
    uint64_t h = ((uint64_t{key.kind} << 32) | key.value) * 0x9E3779B97F4A7C15ull;
    return static_cast<uint32_t>(h >> 32);
}

void printAtom(std::ostream& out, const EXTENSION& extension, uint32_t id) {
    ATOM(extension.predicate(), extension.arguments(id)).print(out);
}

} // namespace

// ---- INDEX_TABLE ----------------------------------------------------------------

size_t INDEX_TABLE::slotOf(TERM key) const {
    // Linear probing; the size is a power of two (256, then doubled), so the mask acts as a
    // modulo. The result is the slot of the key or the free slot where it belongs. The loop ends
    // because insert keeps at least half the slots free. The array must not be empty, which insert
    // and lookup see to first.
    const size_t mask = slots_.size() - 1;
    size_t slot = keyHash(key) & mask;
    while (slots_[slot] != 0 && !(keys_[slots_[slot] - 1] == key))
        slot = (slot + 1) & mask;
    return slot;
}

// Key numbers stay the same, so keys_ and lists_ are left alone. The stored keys are distinct, so
// probing for a free slot needs no key comparison.
void INDEX_TABLE::grow() {
    std::vector<uint32_t> slots(slots_.size() * 2, 0);
    slots_.swap(slots);
    const size_t mask = slots_.size() - 1;
    for (uint32_t number = 0; number < keys_.size(); ++number) {
        size_t slot = keyHash(keys_[number]) & mask;
        while (slots_[slot] != 0)
            slot = (slot + 1) & mask;
        slots_[slot] = number + 1;
    }
}

void INDEX_TABLE::insert(TERM key, uint32_t id, bool inOrder) {
    if (slots_.empty()) slots_.assign(INITIAL_SLOTS, 0);
    size_t slot = slotOf(key);
    if (slots_[slot] == 0) {
        // Keeps the table at most half full: with 256 slots the 128th key still fits (2 * 128 is
        // not above 256), and the 129th doubles the array to 512. The slot found before belongs to
        // the old array and has to be searched again.
        if (2 * (keys_.size() + 1) > slots_.size()) {
            grow();
            slot = slotOf(key);
        }
        keys_.push_back(key);
        lists_.emplace_back();
        slots_[slot] = static_cast<uint32_t>(keys_.size());
    }
    ATOM_LIST& list = lists_[slots_[slot] - 1];
    if (inOrder) {
        list.appendOrdered(id);
    } else {
        list.append(id);
    }
}

std::span<const uint32_t> INDEX_TABLE::lookup(TERM key, const EXTENSION& extension,
                                              uint8_t stateBit) {
    // Also covers a table that was never inserted into: its slots_ is empty, and slotOf would
    // compute a useless mask.
    if (keys_.empty()) return {};
    const uint32_t number = slots_[slotOf(key)];
    if (number == 0) return {};
    return lists_[number - 1].ordered(extension, stateBit);
}

void INDEX_TABLE::clear() {
    // Without keys the slots are already zero, so a pass over a possibly large array is saved.
    if (keys_.empty()) return;
    keys_.clear();
    lists_.clear();
    std::fill(slots_.begin(), slots_.end(), 0);
}

void INDEX_TABLE::dump(std::ostream& out, const EXTENSION& extension) const {
    for (const ATOM_LIST& list : lists_) {
        for (uint32_t id : list.raw()) {
            printAtom(out, extension, id);
            out << '\n';
        }
    }
}

// ---- INDEX_TYPE -----------------------------------------------------------------

INDEX_TYPE::INDEX_TYPE(EXTENSION& extension)
    : extension_(extension), predicate_(extension.predicate()), arity_(extension.arity()),
      base_(extension.arity()), indexed_(extension.arity(), false) {}

// The flag is ignored, since there is one part here, given by basePart(). A position that was
// never filled yields an empty span, which looks the same as no match, so the position must have
// been indexed first.
std::span<const uint32_t> INDEX_TYPE::lookup(uint32_t position, TERM key, bool) {
    return base_[position].lookup(key, extension_, stateOf(basePart()));
}

void INDEX_TYPE::insert(uint32_t position, uint32_t id, bool inOrder) {
    base_[position].insert(extension_.arguments(id)[position], id, inOrder);
}

// Positions stay marked as indexed, so ensureIndex will not refill them after this. reset() drops
// the marks and thereby leads to a refill.
void INDEX_TYPE::clearTables() {
    for (INDEX_TABLE& table : base_)
        table.clear();
}

void INDEX_TYPE::reset() {
    base_.assign(arity_, INDEX_TABLE());
    indexed_.assign(arity_, false);
    chosenPosition_ = -1;
}

// The part is walked in atom order and the ids of one key are a subsequence of that walk, which is
// what allows inOrder to be true.
void INDEX_TYPE::fill(uint32_t position) {
    for (uint32_t id : extension_.ordered(basePart()))
        insert(position, id, true);
}

void INDEX_TYPE::dumpTables(std::ostream& out, const char* heading,
                            const std::vector<INDEX_TABLE>& tables) const {
    out << heading << predicateTable.name(predicate_) << '\n';
    for (uint32_t position = 0; position < tables.size(); ++position) {
        if (tables[position].empty()) continue;
        out << " parameter on position " << position << ":\n";
        tables[position].dump(out, extension_);
    }
}

void INDEX_TYPE::dump(std::ostream& out) const {
    for (uint32_t position = 0; position < arity_; ++position) {
        if (indexed_[position]) out << position << ' ';
    }
    out << '\n';
}

void INDEX_EDB::dump(std::ostream& out) const {
    dumpTables(out, "Indices on EDB for ", base_);
}

// ---- INDEX_ON_I -----------------------------------------------------------------

INDEX_ON_I::INDEX_ON_I(EXTENSION& extension)
    : INDEX_TYPE(extension), undefined_(extension.arity()) {}

std::span<const uint32_t> INDEX_ON_I::lookup(uint32_t position, TERM key, bool positivePart) {
    if (positivePart) return INDEX_TYPE::lookup(position, key);
    return undefined_[position].lookup(key, extension_, STATE_I_UNDEFINED);
}

void INDEX_ON_I::insertUndefined(uint32_t position, uint32_t id, bool inOrder) {
    undefined_[position].insert(extension_.arguments(id)[position], id, inOrder);
}

void INDEX_ON_I::clearTables() {
    INDEX_TYPE::clearTables();
    for (INDEX_TABLE& table : undefined_)
        table.clear();
}

void INDEX_ON_I::reset() {
    INDEX_TYPE::reset();
    undefined_.assign(arity_, INDEX_TABLE());
}

void INDEX_ON_I::fill(uint32_t position) {
    INDEX_TYPE::fill(position);
    for (uint32_t id : extension_.ordered(PART_I_UNDEFINED))
        insertUndefined(position, id, true);
}

void INDEX_ON_I::dump(std::ostream& out) const {
    dumpTables(out, "Indices on positive part of I for ", base_);
    dumpTables(out, "Indices on undefined part of I for ", undefined_);
}

// ---- INDEX_ON_I_DELTANF ------------------------------------------------------------

INDEX_ON_I_DELTANF::INDEX_ON_I_DELTANF(EXTENSION& extension)
    : INDEX_ON_I(extension), deltaPositive_(extension.arity()), deltaUndefined_(extension.arity()) {
}

std::span<const uint32_t> INDEX_ON_I_DELTANF::lookupDelta(uint32_t position, TERM key,
                                                          bool positivePart) {
    if (positivePart) {
        return deltaPositive_[position].lookup(key, extension_, STATE_DELTA_POSITIVE);
    }
    return deltaUndefined_[position].lookup(key, extension_, STATE_DELTA_UNDEFINED);
}

void INDEX_ON_I_DELTANF::clearTables() {
    INDEX_ON_I::clearTables();
    emptyDelta();
}

void INDEX_ON_I_DELTANF::reset() {
    INDEX_ON_I::reset();
    deltaPositive_.assign(arity_, INDEX_TABLE());
    deltaUndefined_.assign(arity_, INDEX_TABLE());
}

// Adds what Delta holds without checking for ids already listed, so the Delta tables of this
// position must be empty beforehand; emptyDelta at the end of each iteration provides that.
void INDEX_ON_I_DELTANF::fillDelta(uint32_t position) {
    for (uint32_t id : extension_.deltaPositive())
        deltaPositive_[position].insert(extension_.arguments(id)[position], id, true);
    for (uint32_t id : extension_.deltaUndefined())
        deltaUndefined_[position].insert(extension_.arguments(id)[position], id, true);
}

// Delta is included because a position can become indexed in the middle of an iteration, after
// addDelta has run. Otherwise its Delta lookups would find nothing in that iteration.
void INDEX_ON_I_DELTANF::fill(uint32_t position) {
    INDEX_ON_I::fill(position);
    fillDelta(position);
}

void INDEX_ON_I_DELTANF::addDelta() {
    for (uint32_t position = 0; position < arity_; ++position) {
        if (indexed_[position]) fillDelta(position);
    }
}

void INDEX_ON_I_DELTANF::emptyDelta() {
    for (INDEX_TABLE& table : deltaPositive_)
        table.clear();
    for (INDEX_TABLE& table : deltaUndefined_)
        table.clear();
}

void INDEX_ON_I_DELTANF::dump(std::ostream& out) const {
    INDEX_ON_I::dump(out);
    dumpTables(out, "Indices on positive part of Delta for ", deltaPositive_);
    dumpTables(out, "Indices on undefined part of Delta for  ", deltaUndefined_);
}

// ---- INDICES ----------------------------------------------------------------------

INDEX_TYPE& INDICES::ensureIndex(EXTENSION& extension, uint32_t position, bool edb,
                                 bool usesDelta) {
    const uint32_t predicate = extension.predicate();
    // Resizing comes before the reference below is taken, because it can move the pointers. The
    // index object itself is on the heap, so the returned reference survives later resizes.
    if (predicate >= indices_.size()) indices_.resize(predicate + 1);
    std::unique_ptr<INDEX_TYPE>& index = indices_[predicate];
    if (!index) {
        if (edb) {
            index = std::make_unique<INDEX_EDB>(extension);
        } else if (usesDelta) {
            index = std::make_unique<INDEX_ON_I_DELTANF>(extension);
        } else {
            index = std::make_unique<INDEX_ON_I>(extension);
        }
    }
    if (!index->indexed(position)) {
        index->fill(position);
        index->markIndexed(position);
    }
    index->choose(position);
    return *index;
}

void INDICES::addToI(uint32_t predicate, uint32_t id, bool positive) {
    INDEX_TYPE* index = of(predicate);
    // INDEX_EDB has no tables over I. Code 2 is shared by INDEX_ON_I and INDEX_ON_I_DELTANF, so
    // the cast holds for both.
    if (!index || index->firstTypeCode() != 2) return;
    auto* onI = static_cast<INDEX_ON_I*>(index);
    const uint32_t arity = predicateTable.arity(predicate);
    for (uint32_t position = 0; position < arity; ++position) {
        if (!index->indexed(position)) continue;
        // inOrder stays false, as a new atom may sort before ids already listed. An atom moving
        // from the undefined to the positive part is not taken out of its undefined list here; the
        // state bit given to lookup deals with it.
        if (positive) {
            onI->insert(position, id);
        } else {
            onI->insertUndefined(position, id);
        }
    }
}

void INDICES::addDelta(uint32_t predicate) {
    INDEX_TYPE* index = of(predicate);
    if (index && index->hasDeltaTables()) static_cast<INDEX_ON_I_DELTANF*>(index)->addDelta();
}

void INDICES::emptyDelta(uint32_t predicate) {
    INDEX_TYPE* index = of(predicate);
    if (index && index->hasDeltaTables()) static_cast<INDEX_ON_I_DELTANF*>(index)->emptyDelta();
}

// The vector keeps its length, so of() returns null afterwards and a later ensureIndex builds a
// fresh index from the current parts.
void INDICES::destroyAll() {
    for (std::unique_ptr<INDEX_TYPE>& index : indices_)
        index.reset();
}

int32_t choosePosition(const ATOM& atom, uint64_t bound, SELECTIVITY_CACHE& cache,
                       const EXTENSION* extension) {
    const auto arguments = atom.arguments();
    int32_t best = -1;
    double bestValues = 0;
    for (uint32_t i = 0; i < arguments.size(); ++i) {
        const TERM term = arguments[i];
        // Skips variables without a value yet. Variable numbers must be below 64 to fit the mask.
        if (term.isVariable() && !((bound >> term.value) & 1)) continue;
        const double values = cache.distinct(atom, i, extension);
        // The strict comparison keeps the leftmost position on ties. For p(X, a, Y) with X =
        // variable 0, Y = variable 1 and bound = 1, Y is skipped; distinct counts 10 and 25 choose
        // position 1, while 10 and 10 choose position 0.
        if (best < 0 || values > bestValues) {
            best = static_cast<int32_t>(i);
            bestValues = values;
        }
    }
    return best;
}

} // namespace qor
