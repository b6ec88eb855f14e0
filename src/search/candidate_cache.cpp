// The candidate cache of a choice point: insertion by rank with a fixed
// capacity. A candidate's rank keys are computed as comparisons need them
// and kept with it; entries are copied into reused slots and put in place by reordering slot
// numbers, so that a full cache allocates and moves nothing.
#include "search/candidate_cache.hpp"

#include <algorithm>

namespace qor {

void CANDIDATE_CACHE::popFront() {
    std::rotate(order_.begin(), order_.begin() + 1, order_.begin() + count_);
    --count_;
}

void CANDIDATE_CACHE::insert(const CANDIDATE& candidate, const HEURISTICS& heuristics,
                             size_t capacity) {
    HEURISTICS::resetKeys(candidate, newKeys_);
    auto below = [&](size_t i) {
        return heuristics.rank(candidate, newKeys_, entries_[order_[i]], keys_[order_[i]]) < 0;
    };
    size_t position = count_;
    if (count_ != 0 && below(count_ - 1)) {
        if (count_ >= capacity) return;
    } else {
        position = 0;
        while (position < count_ && below(position))
            ++position;
    }
    if (count_ == order_.size()) {
        order_.push_back(static_cast<uint32_t>(entries_.size()));
        entries_.push_back(candidate);
        keys_.push_back(newKeys_);
    } else {
        entries_[order_[count_]] = candidate;
        keys_[order_[count_]] = newKeys_;
    }
    ++count_;
    std::rotate(order_.begin() + position, order_.begin() + count_ - 1, order_.begin() + count_);
    if (count_ > capacity) --count_;
}

} // namespace qor
