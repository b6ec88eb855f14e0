// TRAIL and FLAT_TRAIL: undo logs of (field, previous value) pairs with
// level markers, the way the search takes back changes of working fields and
// counters without copying them. A TRAIL names fields by address: the owner
// keeps them in place while entries refer to them. A FLAT_TRAIL keeps
// 8-byte (index, datum) entries whose meaning its owner gives, typically
// (index into one array, previous value). Entries live in one buffer that only grows, so that
// logging a change is a store and a bump.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qor {

template <typename FIELD> class TRAIL {
  public:
    TRAIL() = default;
    // The log points into its own buffer.
    TRAIL(const TRAIL&) = delete;
    TRAIL& operator=(const TRAIL&) = delete;

    // Logs the current value of `field` before a change at recursion level
    // `level`. The first change at a level pushes the markers of every level
    // since the last marked one, so that each level's changes sit above its
    // own marker.
    void save(FIELD* field, int32_t level) {
        if (lastMarked_ < level) [[unlikely]]
            markLevels(level);
        if (top_ == limit_) [[unlikely]]
            grow();
        *top_++ = {field, static_cast<int32_t>(*field)};
    }

    // Restores every change made above `level`. A trail with no change above
    // `level` holds no marker above it and keeps its state.
    void backtrack(int32_t level) {
        if (lastMarked_ <= level) return;
        ENTRY* const bottom = buffer_.data();
        ENTRY* top = top_;
        while (top != bottom) {
            const ENTRY entry = *--top;
            if (entry.field) {
                *entry.field = static_cast<FIELD>(entry.previous);
            } else if (entry.previous == level + 1) {
                break;
            }
        }
        top_ = top;
        lastMarked_ = level;
    }

    // Restores everything ever logged.
    void restoreAll() { backtrack(-1); }

  private:
    struct ENTRY {
        FIELD* field;     // null for a level marker
        int32_t previous; // the old value, or the level of a marker
    };

    // Kept out of line so that the inlined save() stays a few instructions.
    [[gnu::noinline]] void markLevels(int32_t level) {
        for (int32_t k = lastMarked_ + 1; k <= level; ++k) {
            if (top_ == limit_) grow();
            *top_++ = {nullptr, k};
        }
        lastMarked_ = level;
    }
    [[gnu::noinline]] void grow() {
        const size_t used = static_cast<size_t>(top_ - buffer_.data());
        buffer_.resize(buffer_.empty() ? 1024 : 2 * buffer_.size());
        top_ = buffer_.data() + used;
        limit_ = buffer_.data() + buffer_.size();
    }

    std::vector<ENTRY> buffer_; // the entries below top_ are the log
    ENTRY* top_ = nullptr;
    ENTRY* limit_ = nullptr;
    int32_t lastMarked_ = -1;
};

// Entries of (index, datum) pairs; the owner decides what an entry means
// and undoes it through the function it passes to backtrack().
class FLAT_TRAIL {
  public:
    FLAT_TRAIL() = default;
    FLAT_TRAIL(const FLAT_TRAIL&) = delete;
    FLAT_TRAIL& operator=(const FLAT_TRAIL&) = delete;

    // Logs a change at recursion level `level`, with the markers as in
    // TRAIL::save(). `index` must not be UINT32_MAX.
    void save(uint32_t index, int32_t datum, int32_t level) {
        if (lastMarked_ < level) [[unlikely]]
            markLevels(level);
        if (top_ == limit_) [[unlikely]]
            grow();
        *top_++ = {index, datum};
    }

    // Hands every entry above `level`, the latest first, to undo(index,
    // datum), as TRAIL::backtrack() restores its fields.
    template <typename UNDO> void backtrack(int32_t level, UNDO&& undo) {
        if (lastMarked_ <= level) return;
        ENTRY* const bottom = buffer_.data();
        ENTRY* top = top_;
        while (top != bottom) {
            const ENTRY entry = *--top;
            if (entry.index != MARKER) {
                undo(entry.index, entry.datum);
            } else if (entry.datum == level + 1) {
                break;
            }
        }
        top_ = top;
        lastMarked_ = level;
    }

    template <typename UNDO> void restoreAll(UNDO&& undo) { backtrack(-1, undo); }

  private:
    static constexpr uint32_t MARKER = UINT32_MAX;
    struct ENTRY {
        uint32_t index; // MARKER for a level marker
        int32_t datum;  // the owner's datum, or the level of a marker
    };

    [[gnu::noinline]] void markLevels(int32_t level) {
        for (int32_t k = lastMarked_ + 1; k <= level; ++k) {
            if (top_ == limit_) grow();
            *top_++ = {MARKER, k};
        }
        lastMarked_ = level;
    }
    [[gnu::noinline]] void grow() {
        const size_t used = static_cast<size_t>(top_ - buffer_.data());
        buffer_.resize(buffer_.empty() ? 1024 : 2 * buffer_.size());
        top_ = buffer_.data() + used;
        limit_ = buffer_.data() + buffer_.size();
    }

    std::vector<ENTRY> buffer_; // the entries below top_ are the log
    ENTRY* top_ = nullptr;
    ENTRY* limit_ = nullptr;
    int32_t lastMarked_ = -1;
};

} // namespace qor
