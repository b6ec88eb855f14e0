// TRAIL and FLAT_TRAIL: undo logs of (field, previous value) pairs with the
// start of each level, the way the search takes back changes of working
// fields and counters without copying them. A TRAIL names fields by
// address: the owner keeps them in place while entries refer to them. A
// FLAT_TRAIL keeps 8-byte (index, datum) entries whose meaning its owner
// gives, typically (index into one array, previous value). Both keep their
// entries in an UNDO_LOG, one buffer that only grows, so that logging a
// change is a store and a bump, and undoing a level is a plain walk down to
// where it started.
#pragma once

#include "search/append_buffer.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qor {

// The entries of a trail with the position where each level's entries
// start. Positions are recorded lazily: the first change at a level records
// the positions of every level since the last recorded one, so that a
// search level without changes costs nothing here.
template <typename ENTRY> class UNDO_LOG {
  public:
    // Logs a change at recursion level `level`.
    void push(ENTRY entry, int32_t level) {
        if (lastMarked_ < level) [[unlikely]]
            markLevels(level);
        entries_.push(entry);
    }

    // The number of entries: a position to come back to with undoTo().
    size_t size() const { return entries_.size(); }

    // Hands every entry logged after `position` was taken to undo(entry), the
    // latest first, and drops them. Level starts are left as they are: this
    // serves a look-ahead, which logs its changes at the current level and
    // takes all of them back before that level logs anything else, so every
    // recorded level start stays at or below `position`.
    template <typename UNDO> void undoTo(size_t position, UNDO&& undo) {
        ENTRY* const stop = entries_.data() + position;
        ENTRY* top = entries_.top();
        if (top == stop) return;
        do
            undo(*--top);
        while (top != stop);
        entries_.truncate(position);
    }

    // Hands every entry above `level` to undo(entry), the latest first. A log
    // with no change above `level` keeps its state.
    template <typename UNDO> void backtrack(int32_t level, UNDO&& undo) {
        if (lastMarked_ <= level) return;
        const size_t levelIndex = static_cast<size_t>(level + 1);
        ENTRY* const stop = entries_.data() + levelStart_[levelIndex];
        ENTRY* top = entries_.top();
        while (top != stop)
            undo(*--top);
        entries_.truncate(levelStart_[levelIndex]);
        levelStart_.resize(levelIndex);
        lastMarked_ = level;
    }

  private:
    // Kept out of line so that the inlined push() stays a few instructions.
    [[gnu::noinline]] void markLevels(int32_t level) {
        // Mostly one level past the last marked one: a push, not a resize.
        const auto position = static_cast<uint32_t>(entries_.size());
        while (lastMarked_ < level) {
            levelStart_.push_back(position);
            ++lastMarked_;
        }
    }

    APPEND_BUFFER<ENTRY> entries_;
    // Per level 0..lastMarked_: the index of its first entry in entries_.
    std::vector<uint32_t> levelStart_;
    int32_t lastMarked_ = -1;
};

template <typename FIELD> class TRAIL {
  public:
    // Logs the current value of `field` before a change at recursion level
    // `level`.
    void save(FIELD* field, int32_t level) {
        log_.push({field, static_cast<int32_t>(*field)}, level);
    }

    // Restores every change made above `level`.
    void backtrack(int32_t level) { log_.backtrack(level, restore); }

    // Restores everything ever logged.
    void restoreAll() { backtrack(-1); }

    size_t size() const { return log_.size(); }
    // Restores every change logged after `position` was taken (see
    // UNDO_LOG::undoTo()).
    void undoTo(size_t position) { log_.undoTo(position, restore); }

  private:
    struct ENTRY {
        FIELD* field;
        int32_t previous; // the old value
    };
    static void restore(ENTRY entry) { *entry.field = static_cast<FIELD>(entry.previous); }
    UNDO_LOG<ENTRY> log_;
};

// Entries of (index, datum) pairs; the owner decides what an entry means
// and undoes it through the function it passes to backtrack().
class FLAT_TRAIL {
  public:
    // Logs a change at recursion level `level`.
    void save(uint32_t index, int32_t datum, int32_t level) { log_.push({index, datum}, level); }

    // Hands every entry above `level`, the latest first, to undo(index,
    // datum), as TRAIL::backtrack() restores its fields.
    template <typename UNDO> void backtrack(int32_t level, UNDO&& undo) {
        log_.backtrack(level, [&](ENTRY entry) { undo(entry.index, entry.datum); });
    }

    template <typename UNDO> void restoreAll(UNDO&& undo) { backtrack(-1, undo); }

    size_t size() const { return log_.size(); }
    // Hands every entry logged after `position` was taken, the latest first,
    // to undo(index, datum) (see UNDO_LOG::undoTo()).
    template <typename UNDO> void undoTo(size_t position, UNDO&& undo) {
        log_.undoTo(position, [&](ENTRY entry) { undo(entry.index, entry.datum); });
    }

  private:
    struct ENTRY {
        uint32_t index;
        int32_t datum; // the owner's datum
    };
    UNDO_LOG<ENTRY> log_;
};

} // namespace qor
