// PROPAGATION_QUEUE: the first-in first-out queue of propagation events, each
// an atom with the truth value it has just received. Owned by the
// MODEL_GENERATOR; its storage is reused from one propagation to the next, so
// queueing allocates nothing once the queue has grown to its working size.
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

    bool empty() const { return next_ == events_.size(); }
    void push(TruthValue value, GROUND_ATOM atom) { events_.push_back({value, atom}); }
    EVENT pop() {
        const EVENT event = events_[next_++];
        if (empty()) clear();
        return event;
    }
    void clear() {
        events_.clear();
        next_ = 0;
    }

  private:
    std::vector<EVENT> events_;
    size_t next_ = 0; // first event not yet taken
};

} // namespace qor
