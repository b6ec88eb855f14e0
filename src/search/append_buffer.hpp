// APPEND_BUFFER: a grow-only buffer of entries appended at its top, the
// storage under the search's undo logs and its event queue. Appending is a
// store and a bump of the top; the buffer doubles when full and never
// shrinks, so a buffer that has reached its working size allocates nothing.
// Entries below size() are the contents; truncate() drops the ones above.
#pragma once

#include <cstddef>
#include <vector>

namespace qor {

template <typename ENTRY> class APPEND_BUFFER {
  public:
    APPEND_BUFFER() = default;
    // The top points into the buffer's own storage.
    APPEND_BUFFER(const APPEND_BUFFER&) = delete;
    APPEND_BUFFER& operator=(const APPEND_BUFFER&) = delete;

    void push(ENTRY entry) {
        if (top_ == limit_) [[unlikely]]
            grow();
        *top_++ = entry;
    }
    // Appends the entry when `kept`; the slot is written either way, so
    // that the caller needs no branch.
    void pushIf(bool kept, ENTRY entry) {
        if (top_ == limit_) [[unlikely]]
            grow();
        *top_ = entry;
        top_ += kept;
    }

    size_t size() const { return static_cast<size_t>(top_ - entries_.data()); }
    ENTRY* data() { return entries_.data(); }
    ENTRY* top() { return top_; }
    // Keeps the first `size` entries.
    void truncate(size_t size) { top_ = entries_.data() + size; }

  private:
    // Kept out of line so that the inlined appends stay a few instructions.
    [[gnu::noinline]] void grow() {
        const size_t used = size();
        entries_.resize(entries_.empty() ? 1024 : 2 * entries_.size());
        top_ = entries_.data() + used;
        limit_ = entries_.data() + entries_.size();
    }

    std::vector<ENTRY> entries_;
    ENTRY* top_ = nullptr;
    ENTRY* limit_ = nullptr;
};

} // namespace qor
