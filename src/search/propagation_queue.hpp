// PROPAGATION_QUEUE: the first-in first-out queue of propagation events, each
// an atom with the truth value it has just received. Owned by the
// MODEL_GENERATOR; its buffer is reused from one propagation to the next and
// only grows, so queueing allocates nothing once the queue has grown to its
// working size. The events between head_ and tail_ wait; clear() starts
// the queue over at the front of the buffer.
#pragma once

#include "checking/truth_value.hpp"
#include "grounding/ground_program.hpp"

#include <cstddef>
#include <vector>

namespace qor {

class PROPAGATION_QUEUE {
  public:
    struct EVENT {
        TruthValue value; // the value the atom received: the event kind
        GROUND_ATOM atom;
    };

    PROPAGATION_QUEUE() = default;
    // The queue points into its own buffer.
    PROPAGATION_QUEUE(const PROPAGATION_QUEUE&) = delete;
    PROPAGATION_QUEUE& operator=(const PROPAGATION_QUEUE&) = delete;

    bool empty() const { return head_ == tail_; }
    void push(TruthValue value, GROUND_ATOM atom) {
        if (tail_ == limit_) [[unlikely]]
            grow();
        *tail_++ = {value, atom};
    }
    // Queues the event when `queued`; the slot is written either way, so
    // that the caller needs no branch.
    void pushIf(bool queued, TruthValue value, GROUND_ATOM atom) {
        if (tail_ == limit_) [[unlikely]]
            grow();
        *tail_ = {value, atom};
        tail_ += queued;
    }
    EVENT pop() { return *head_++; }
    void clear() { head_ = tail_ = buffer_.data(); }

  private:
    // Kept out of line so that the inlined push() stays a few instructions.
    [[gnu::noinline]] void grow() {
        const size_t waiting = static_cast<size_t>(head_ - buffer_.data());
        const size_t used = static_cast<size_t>(tail_ - buffer_.data());
        buffer_.resize(buffer_.empty() ? 1024 : 2 * buffer_.size());
        head_ = buffer_.data() + waiting;
        tail_ = buffer_.data() + used;
        limit_ = buffer_.data() + buffer_.size();
    }

    std::vector<EVENT> buffer_;
    EVENT* head_ = nullptr; // first event not yet taken
    EVENT* tail_ = nullptr; // one past the last event
    EVENT* limit_ = nullptr;
};

} // namespace qor
