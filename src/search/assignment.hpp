// The ASSIGNMENT of a search: one truth value per GROUND_ATOM, the pending
// must-be-true count, the per-level cost, and the undo logs of values and
// cost. One ASSIGNMENT per search; the model checker reads it, only
// propagation and the search write it. Choice points record where both logs
// stand and undo down to there; changes are recorded whenever a choice point
// is open, so undoing one also brings back the pending count it recorded.
#pragma once

#include "checking/truth_value.hpp"
#include "grounding/ground_program.hpp"
#include "search/append_buffer.hpp"
#include "search/cost.hpp"

#include <cassert>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace qor {

class ASSIGNMENT {
  public:
    // All atoms UNDEFINED, the cost `initialCost` (one entry per level, in
    // thousandths), no change recording.
    ASSIGNMENT(uint32_t atomCount, std::span<const COST> initialCost);

    uint32_t size() const { return static_cast<uint32_t>(values_.size()); }
    TruthValue value(GROUND_ATOM atom) const { return values_[atom]; }
    // What propagation has seen of an atom: the value of its last taken
    // event (UNDEFINED while its first event waits), kept per literal (atom *
    // 2 + 1 if negated) as one byte that is 1 when that value makes the
    // literal false. Undoing a choice point brings back the values it
    // recorded, which had all been seen.
    bool seenFalse(uint32_t literal) const { return seenFalse_[literal]; }
    // Both bytes of the atom are read as one pair.
    bool seenUndefined(GROUND_ATOM atom) const {
        uint16_t pair;
        std::memcpy(&pair, &seenFalse_[2 * size_t{atom}], sizeof pair);
        return pair == 0;
    }
    // The bytes of seenFalse(), indexed by literal: read by the hottest loops.
    // Two more bytes, at alwaysSeenFalse() and the literal after it, say for
    // good that a further atom was seen FALSE: a literal to pad lists of
    // literals with.
    const uint8_t* seenFalseLiterals() const { return seenFalse_.data(); }
    static uint32_t alwaysSeenFalse(uint32_t atomCount) { return 2 * atomCount; }
    void markSeen(GROUND_ATOM atom, TruthValue value) { storeSeen(atom, value); }
    std::span<const TruthValue> values() const { return values_; }
    // Atoms whose value is MUST_BE_TRUE; a candidate answer set needs 0.
    uint32_t pendingMustBeTrue() const { return pendingMustBeTrue_; }

    // Stores `value` for `atom`, logging the old value while changes are
    // recorded and keeping the pending must-be-true count. Inline: every
    // propagation step goes through it.
    void set(GROUND_ATOM atom, TruthValue value) {
        const TruthValue previous = values_[atom];
        if (recordChanges_) valueLog_.push({atom, previous});
        pendingMustBeTrue_ += (value == MUST_BE_TRUE) - (previous == MUST_BE_TRUE);
        values_[atom] = value;
    }

    // set(atom, FALSE) when the atom is UNDEFINED, nothing when it is FALSE
    // (its only other allowed value); true when it was UNDEFINED. Without a
    // branch on the value: the log slot is written either way.
    bool setFalseIfUndefined(GROUND_ATOM atom) {
        const TruthValue previous = values_[atom];
        assert(previous == UNDEFINED || previous == FALSE);
        const bool undefined = previous == UNDEFINED;
        if (recordChanges_) valueLog_.pushIf(undefined, {atom, UNDEFINED});
        static_assert(UNDEFINED == 0 && FALSE == 1);
        values_[atom] = TruthValue(previous | FALSE);
        return undefined;
    }

    bool recordsChanges() const { return recordChanges_; }
    void recordChanges(bool on) { recordChanges_ = on; }

    // Where both undo logs stood and the pending must-be-true count, which
    // undoing everything since brings back.
    struct MARKER {
        size_t values;
        size_t costs;
        uint32_t pendingMustBeTrue;
    };
    MARKER marker() const { return {valueLog_.size(), costLog_.size(), pendingMustBeTrue_}; }
    // Restores every value and cost entry changed since `marker` was taken.
    void undoTo(const MARKER& marker);

    // A choice point: keeps a marker on a stack.
    void pushMarker() { markers_.push_back(marker()); }
    // Undoes to the last marker pushed and drops it.
    void undoToMarker() {
        undoTo(markers_.back());
        markers_.pop_back();
    }

    // Per level (index level - 1), in thousandths.
    std::span<const COST> cost() const { return cost_; }
    // Adds a violated weak constraint's weight at `levelIndex` (level - 1),
    // logging the old entry while changes are recorded.
    void addCost(uint32_t levelIndex, uint32_t weight);

    // Takes over the values and the cost of `other`, without its undo logs
    // or seen values: the saved copy of an accepted model, which is only
    // read. Reuses this object's storage.
    void copyModel(const ASSIGNMENT& other);

  private:
    struct VALUE_CHANGE {
        GROUND_ATOM atom;
        TruthValue previous;
    };
    struct COST_CHANGE {
        uint32_t level; // index into cost_
        COST previous;
    };

    // FALSE makes the positive literal false; MUST_BE_TRUE, TRUE_FROM_MBT
    // and TRUE the negated one. The two bytes are copied as one pair.
    void storeSeen(GROUND_ATOM atom, TruthValue value) {
        static constexpr uint8_t PAIRS[TRUE + 1][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 0}, {0, 1},
                                                       {0, 0}, {0, 0}, {0, 0}, {0, 1}};
        std::memcpy(&seenFalse_[2 * size_t{atom}], PAIRS[value], 2);
    }

    std::vector<TruthValue> values_;
    std::vector<uint8_t> seenFalse_; // two bytes per atom and the padding pair
    uint32_t pendingMustBeTrue_ = 0;
    bool recordChanges_ = false;
    APPEND_BUFFER<VALUE_CHANGE> valueLog_;
    std::vector<COST> cost_;
    std::vector<COST_CHANGE> costLog_;
    std::vector<MARKER> markers_; // the innermost choice point last
};

} // namespace qor
