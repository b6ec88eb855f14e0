// Indices over the atoms of a predicate: for selected argument positions, a
// hash table from a TERM value to the ids (in the predicate's EXTENSION) of
// the atoms having that value there, one table per part: INDEX_EDB over the
// EDB facts, INDEX_ON_I over the positive and the undefined part of I, and
// INDEX_ON_I_DELTANF also over both parts of Delta. INDICES owns one optional
// index object per predicate, creates them while bodies are ordered, keeps
// them up to date as atoms enter I and Delta, and destroys them all when the
// rules are grounded. A lookup yields the ids of one key in atom order, so an
// index returns candidates in the same order as a scan of the part.
#pragma once

#include "grounding/extension.hpp"
#include "grounding/selectivity.hpp"
#include "program/atom.hpp"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <vector>

namespace qor {

// One position of one part: key TERM -> ids, all ids of a key in one list.
class INDEX_TABLE {
  public:
    // `inOrder`: the caller inserts the ids of every key in atom order.
    void insert(TERM key, uint32_t id, bool inOrder);
    // The ids of `key` in atom order. Ids whose state lost `stateBit` are
    // dropped when the list is next sorted; until then callers skip them.
    std::span<const uint32_t> lookup(TERM key, const EXTENSION& extension, uint8_t stateBit);
    // Frees the entries and keeps the bucket array.
    void clear();
    bool empty() const { return keys_.empty(); }
    void dump(std::ostream& out, const EXTENSION& extension) const;

  private:
    static constexpr size_t INITIAL_SLOTS = 256; // room for 100 keys and more

    size_t slotOf(TERM key) const;
    void grow();

    std::vector<uint32_t> slots_; // key number + 1, 0 = empty
    std::vector<TERM> keys_;
    std::vector<ATOM_LIST> lists_; // by key number
};

class INDEX_TYPE {
  public:
    explicit INDEX_TYPE(EXTENSION& extension);
    INDEX_TYPE(const INDEX_TYPE&) = delete;
    INDEX_TYPE& operator=(const INDEX_TYPE&) = delete;
    virtual ~INDEX_TYPE() = default;

    // Ids of the atoms with `key` at `position`: in the base part, or, for
    // an index over I, in the undefined part when `positivePart` is false.
    virtual std::span<const uint32_t> lookup(uint32_t position, TERM key, bool positivePart = true);
    // Adds an atom of the base part to the base table of `position`.
    void insert(uint32_t position, uint32_t id, bool inOrder = false);
    // 1 and 1 for INDEX_EDB, 2 and 2 for INDEX_ON_I, 2 and 3 for INDEX_ON_I_DELTANF.
    virtual int firstTypeCode() const = 0;
    virtual int secondTypeCode() const = 0;
    // Empties all tables; positions and bucket arrays stay.
    virtual void clearTables();
    // Forgets the indexed positions and destroys all tables.
    virtual void reset();
    // Diagnostic listing of the tables.
    virtual void dump(std::ostream& out) const;

    // Fills the tables of `position` from the parts of the extension.
    virtual void fill(uint32_t position);
    virtual bool hasDeltaTables() const { return false; }

    uint32_t predicate() const { return predicate_; }
    bool indexed(uint32_t position) const { return indexed_[position]; }
    void markIndexed(uint32_t position) { indexed_[position] = true; }
    int32_t chosenPosition() const { return chosenPosition_; }
    void choose(uint32_t position) { chosenPosition_ = static_cast<int32_t>(position); }

  protected:
    virtual ExtensionPart basePart() const = 0;
    void dumpTables(std::ostream& out, const char* heading,
                    const std::vector<INDEX_TABLE>& tables) const;

    EXTENSION& extension_;
    uint32_t predicate_;
    uint32_t arity_;
    std::vector<INDEX_TABLE> base_; // per position
    std::vector<bool> indexed_;     // per position: its tables are filled
    int32_t chosenPosition_ = -1;   // position most recently chosen for a literal
};

class INDEX_EDB : public INDEX_TYPE {
  public:
    using INDEX_TYPE::INDEX_TYPE;
    int firstTypeCode() const override { return 1; }
    int secondTypeCode() const override { return 1; }
    void dump(std::ostream& out) const override;

  protected:
    ExtensionPart basePart() const override { return PART_FACTS; }
};

class INDEX_ON_I : public INDEX_TYPE {
  public:
    explicit INDEX_ON_I(EXTENSION& extension);
    std::span<const uint32_t> lookup(uint32_t position, TERM key,
                                     bool positivePart = true) override;
    // Adds an atom of the undefined part of I to the tables of `position`.
    void insertUndefined(uint32_t position, uint32_t id, bool inOrder = false);
    int firstTypeCode() const override { return 2; }
    int secondTypeCode() const override { return 2; }
    void clearTables() override;
    void reset() override;
    void dump(std::ostream& out) const override;
    void fill(uint32_t position) override;

  protected:
    ExtensionPart basePart() const override { return PART_I_POSITIVE; }
    std::vector<INDEX_TABLE> undefined_; // per position
};

class INDEX_ON_I_DELTANF : public INDEX_ON_I {
  public:
    explicit INDEX_ON_I_DELTANF(EXTENSION& extension);
    // Ids of the atoms with `key` at `position` in Delta's positive or undefined part.
    std::span<const uint32_t> lookupDelta(uint32_t position, TERM key, bool positivePart);
    int secondTypeCode() const override { return 3; }
    void clearTables() override;
    void reset() override;
    void dump(std::ostream& out) const override;
    void fill(uint32_t position) override;
    bool hasDeltaTables() const override { return true; }

    // Start of an iteration: Delta's atoms go into the Delta tables of every
    // indexed position. End of an iteration: those tables are emptied.
    void addDelta();
    void emptyDelta();

  private:
    void fillDelta(uint32_t position);
    std::vector<INDEX_TABLE> deltaPositive_;  // per position
    std::vector<INDEX_TABLE> deltaUndefined_; // per position
};

// The index objects of all predicates, created on demand.
class INDICES {
  public:
    explicit INDICES(uint32_t predicates) : indices_(predicates) {}

    INDEX_TYPE* of(uint32_t predicate) const {
        return predicate < indices_.size() ? indices_[predicate].get() : nullptr;
    }

    // Makes sure the predicate of `extension` has an index object with the
    // tables of `position` filled and records `position` as its chosen one.
    // `edb`: the predicate is defined by facts only; `usesDelta`: the
    // literal matches in Delta (its predicate is still growing).
    INDEX_TYPE& ensureIndex(EXTENSION& extension, uint32_t position, bool edb, bool usesDelta);

    // Maintenance: an atom entered the positive (or the undefined) part of I;
    // Delta's atoms enter, or leave, the Delta tables; all objects go.
    void addToI(uint32_t predicate, uint32_t id, bool positive);
    void addDelta(uint32_t predicate);
    void emptyDelta(uint32_t predicate);
    void destroyAll();

  private:
    std::vector<std::unique_ptr<INDEX_TYPE>> indices_;
};

// The argument position of `atom` to look candidates up by, given the
// variables bound before it (bit v for variable v): among the positions
// holding a constant or a bound variable, the one with the most distinct
// values, the leftmost on ties; -1 when there is none.
int32_t choosePosition(const ATOM& atom, uint64_t bound, SELECTIVITY_CACHE& cache,
                       const EXTENSION* extension);

} // namespace qor
