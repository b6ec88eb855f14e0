// The candidate cache of a choice point: insertion by rank with a fixed
// capacity. Entries are copied into reused slots and moved into place by
// rotation, so that a full cache allocates nothing.
#include "search/candidate_cache.hpp"

#include <algorithm>

namespace qor {

void CANDIDATE_CACHE::popFront() {
    std::rotate(entries_.begin(), entries_.begin() + 1, entries_.begin() + count_);
    --count_;
}

void CANDIDATE_CACHE::insert(const CANDIDATE& candidate, const HEURISTICS& heuristics,
                             size_t capacity) {
    size_t position = count_;
    if (count_ != 0 && heuristics.rank(candidate, entries_[count_ - 1]) < 0) {
        if (count_ >= capacity) return;
    } else {
        position = 0;
        while (position < count_ && heuristics.rank(candidate, entries_[position]) < 0)
            ++position;
    }
    if (count_ == entries_.size()) {
        entries_.push_back(candidate);
    } else {
        entries_[count_] = candidate;
    }
    ++count_;
    std::rotate(entries_.begin() + position, entries_.begin() + count_ - 1,
                entries_.begin() + count_);
    if (count_ > capacity) --count_;
}

} // namespace qor
