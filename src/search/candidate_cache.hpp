// CANDIDATE_CACHE: the best candidates of one choice point, best first, at
// most `capacity` of them, so that the next choices at the same level need
// no new look-ahead. Owned by the search, one per open level; its storage is
// reused from one selection to the next.
#pragma once

#include "search/heuristics.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qor {

class CANDIDATE_CACHE {
  public:
    bool empty() const { return count_ == 0; }
    size_t size() const { return count_; }
    const CANDIDATE& operator[](size_t i) const { return entries_[order_[i]]; }
    const CANDIDATE& front() const { return entries_[order_[0]]; }
    void popFront();
    void clear() { count_ = 0; }

    // Ranks `candidate` against the cached ones: a candidate below the last
    // one is appended only while there is room; otherwise it goes before the
    // first cached candidate it does not rank below, and the last one drops
    // out when the cache overflows.
    void insert(const CANDIDATE& candidate, const HEURISTICS& heuristics, size_t capacity);

  private:
    // Slots hold the candidates and their rank keys; order_ lists every slot,
    // the first count_ of them the cached candidates best first, the rest
    // free. Reordering moves slot numbers only.
    std::vector<CANDIDATE> entries_;
    std::vector<RANK_KEYS> keys_;
    std::vector<uint32_t> order_;
    size_t count_ = 0;
    RANK_KEYS newKeys_; // the keys of the candidate being inserted
};

} // namespace qor
