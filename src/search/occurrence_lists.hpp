// OCCURRENCE_LISTS: per ground atom, a list of record numbers (rules,
// constraints), stored flat: one offset array and one entry array. Built in
// two passes over the records (count, then fill) so that each list is one
// contiguous range. Each list may start with a prefix of entries chosen by
// the caller (the component-sensitive part); within the prefix and within
// the rest the entries keep the order in which they were added.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qor {

class OCCURRENCE_LISTS {
  public:
    // Starts the counting pass over `atomCount` atoms, all lists empty.
    void startCounting(uint32_t atomCount);
    void count(uint32_t atom, bool inPrefix) {
        ++size_[atom];
        if (inPrefix) ++prefix_[atom];
    }
    // Ends counting; the filling pass must add the same entries in the same
    // order.
    void startFilling();
    void add(uint32_t atom, uint32_t record, bool inPrefix) {
        entries_[inPrefix ? prefixCursor_[atom]++ : restCursor_[atom]++] = record;
    }

    std::span<const uint32_t> of(uint32_t atom) const {
        return {entries_.data() + start_[atom], start_[atom + 1] - start_[atom]};
    }
    // The first entries of the list, up to the `cyclicPrefix` position.
    std::span<const uint32_t> prefixOf(uint32_t atom) const {
        return {entries_.data() + start_[atom], prefix_[atom]};
    }

    // Frees everything.
    void clear();

  private:
    std::vector<uint32_t> start_;  // atom -> first entry; start_[atomCount] = end
    std::vector<uint32_t> prefix_; // atom -> length of the prefix part
    std::vector<uint32_t> entries_;
    // Counting: size_ holds the list lengths. Filling: the next free slot of
    // each part.
    std::vector<uint32_t> size_;
    std::vector<uint32_t> prefixCursor_;
    std::vector<uint32_t> restCursor_;
};

} // namespace qor
