// TRAIL and FLAT_TRAIL: undo logs of (field, previous value) pairs with
// level markers, the way the search takes back changes of working fields and
// counters without copying them. A TRAIL names fields by address: the owner
// keeps them in place while entries refer to them. A FLAT_TRAIL keeps
// 8-byte (index, datum) entries whose meaning its owner gives, typically
// (index into one array, previous value). Both keep their entries in an
// UNDO_LOG, one buffer that only grows, so that logging a change is a store
// and a bump.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qor {

// The entries of a trail with their level markers. ENTRY provides
// marker(level), isMarker() and markerLevel().
template <typename ENTRY> class UNDO_LOG {
  public:
    UNDO_LOG() = default;
    // The log points into its own buffer.
    UNDO_LOG(const UNDO_LOG&) = delete;
    UNDO_LOG& operator=(const UNDO_LOG&) = delete;

    // Logs a change at recursion level `level`. The first change at a level
    // pushes the markers of every level since the last marked one, so that
    // each level's changes sit above its own marker.
    void push(ENTRY entry, int32_t level) {
        if (lastMarked_ < level) [[unlikely]]
            markLevels(level);
        if (top_ == limit_) [[unlikely]]
            grow();
        *top_++ = entry;
    }

    // Hands every entry above `level` to undo(entry), the latest first. A log
    // with no change above `level` holds no marker above it and keeps its
    // state.
    template <typename UNDO> void backtrack(int32_t level, UNDO&& undo) {
        if (lastMarked_ <= level) return;
        ENTRY* const bottom = buffer_.data();
        ENTRY* top = top_;
        while (top != bottom) {
            const ENTRY entry = *--top;
            if (!entry.isMarker()) {
                undo(entry);
            } else if (entry.markerLevel() == level + 1) {
                break;
            }
        }
        top_ = top;
        lastMarked_ = level;
    }

  private:
    // Kept out of line so that the inlined push() stays a few instructions.
    [[gnu::noinline]] void markLevels(int32_t level) {
        for (int32_t k = lastMarked_ + 1; k <= level; ++k) {
            if (top_ == limit_) grow();
            *top_++ = ENTRY::marker(k);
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

template <typename FIELD> class TRAIL {
  public:
    // Logs the current value of `field` before a change at recursion level
    // `level`.
    void save(FIELD* field, int32_t level) {
        log_.push({field, static_cast<int32_t>(*field)}, level);
    }

    // Restores every change made above `level`.
    void backtrack(int32_t level) {
        log_.backtrack(level,
                       [](ENTRY entry) { *entry.field = static_cast<FIELD>(entry.previous); });
    }

    // Restores everything ever logged.
    void restoreAll() { backtrack(-1); }

  private:
    struct ENTRY {
        FIELD* field;     // null for a level marker
        int32_t previous; // the old value, or the level of a marker

        static ENTRY marker(int32_t level) { return {nullptr, level}; }
        bool isMarker() const { return field == nullptr; }
        int32_t markerLevel() const { return previous; }
    };
    UNDO_LOG<ENTRY> log_;
};

// Entries of (index, datum) pairs; the owner decides what an entry means
// and undoes it through the function it passes to backtrack().
class FLAT_TRAIL {
  public:
    // Logs a change at recursion level `level`. `index` must not be
    // UINT32_MAX.
    void save(uint32_t index, int32_t datum, int32_t level) { log_.push({index, datum}, level); }

    // Hands every entry above `level`, the latest first, to undo(index,
    // datum), as TRAIL::backtrack() restores its fields.
    template <typename UNDO> void backtrack(int32_t level, UNDO&& undo) {
        log_.backtrack(level, [&](ENTRY entry) { undo(entry.index, entry.datum); });
    }

    template <typename UNDO> void restoreAll(UNDO&& undo) { backtrack(-1, undo); }

  private:
    static constexpr uint32_t MARKER = UINT32_MAX;
    struct ENTRY {
        uint32_t index; // MARKER for a level marker
        int32_t datum;  // the owner's datum, or the level of a marker

        static ENTRY marker(int32_t level) { return {MARKER, level}; }
        bool isMarker() const { return index == MARKER; }
        int32_t markerLevel() const { return datum; }
    };
    UNDO_LOG<ENTRY> log_;
};

} // namespace qor
