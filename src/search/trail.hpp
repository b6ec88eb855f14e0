// TRAIL: an undo log of (address, previous value) pairs with level markers,
// the way the search takes back changes of working fields and counters
// without copying them. The owner of the fields keeps them at stable
// addresses for as long as entries refer to them.
#pragma once

#include <cstdint>
#include <vector>

namespace qor {

template <typename FIELD> class TRAIL {
  public:
    // Logs the current value of `field` before a change at recursion level
    // `level`. The first change at a level pushes the markers of every level
    // since the last marked one, so that each level's changes sit above its
    // own marker.
    void save(FIELD* field, int32_t level) {
        if (lastMarked_ < level) {
            for (int32_t k = lastMarked_ + 1; k <= level; ++k)
                entries_.push_back({nullptr, k});
            lastMarked_ = level;
        }
        entries_.push_back({field, static_cast<int32_t>(*field)});
    }

    // Restores every change made above `level`. A trail with no change above
    // `level` holds no marker above it and keeps its state.
    void backtrack(int32_t level) {
        if (lastMarked_ <= level) return;
        while (!entries_.empty()) {
            const ENTRY entry = entries_.back();
            entries_.pop_back();
            if (entry.field) {
                *entry.field = static_cast<FIELD>(entry.previous);
            } else if (entry.previous == level + 1) {
                break;
            }
        }
        lastMarked_ = level;
    }

    // Restores everything ever logged.
    void restoreAll() { backtrack(-1); }

  private:
    struct ENTRY {
        FIELD* field;     // null for a level marker
        int32_t previous; // the old value, or the level of a marker
    };
    std::vector<ENTRY> entries_;
    int32_t lastMarked_ = -1;
};

} // namespace qor
