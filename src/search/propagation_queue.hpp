// PROPAGATION_QUEUE: the first-in first-out queue of propagation events, each
// an atom with the truth value it has just received. Owned by the
// MODEL_GENERATOR; its storage is reused from one propagation to the next, so
// queueing allocates nothing once the queue has grown to its working size.
// Events are numbered in push order over the queue's whole life: the event
// numbered n has been taken (or dropped) once taken() > n.
#pragma once

#include "checking/truth_value.hpp"
#include "grounding/ground_program.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qor {

class PROPAGATION_QUEUE {
  public:
    struct EVENT {
        TruthValue value; // the value the atom received: the event kind
        GROUND_ATOM atom;
    };

    bool empty() const { return next_ == events_.size(); }
    void push(TruthValue value, GROUND_ATOM atom) {
        events_.push_back({value, atom});
        ++pushed_;
    }
    EVENT pop() {
        const EVENT event = events_[next_++];
        ++taken_;
        if (empty()) clear();
        return event;
    }
    // Drops the waiting events; they count as taken.
    void clear() {
        events_.clear();
        next_ = 0;
        taken_ = pushed_;
    }
    // The number the next pushed event gets.
    uint64_t pushed() const { return pushed_; }
    uint64_t taken() const { return taken_; }

  private:
    std::vector<EVENT> events_;
    size_t next_ = 0; // first event not yet taken
    uint64_t pushed_ = 0;
    uint64_t taken_ = 0;
};

} // namespace qor
