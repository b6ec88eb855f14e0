// PROPAGATION_QUEUE: the first-in first-out queue of propagation events, each
// an atom with the truth value it has just received. Owned by the
// MODEL_GENERATOR; its buffer is reused from one propagation to the next and
// only grows, so queueing allocates nothing once the queue has grown to its
// working size. The events from head_ on wait; clear() starts the queue
// over at the front of the buffer.
#pragma once

#include "checking/truth_value.hpp"
#include "grounding/ground_program.hpp"
#include "search/append_buffer.hpp"

#include <cstddef>

namespace qor {

class PROPAGATION_QUEUE {
  public:
    struct EVENT {
        TruthValue value; // the value the atom received: the event kind
        GROUND_ATOM atom;
    };

    bool empty() const { return head_ == events_.size(); }
    void push(TruthValue value, GROUND_ATOM atom) { events_.push({value, atom}); }
    // Queues the event when `queued`, without a branch on it.
    void pushIf(bool queued, TruthValue value, GROUND_ATOM atom) {
        events_.pushIf(queued, {value, atom});
    }
    EVENT pop() { return events_.data()[head_++]; }
    void clear() {
        events_.truncate(0);
        head_ = 0;
    }

  private:
    APPEND_BUFFER<EVENT> events_;
    size_t head_ = 0; // first event not yet taken
};

} // namespace qor
