// The instantiation driver. INSTANTIATOR grounds the rewritten program into
// the GROUND_PROGRAM: it walks the components of the dependency graph in
// order, grounds each component's exit rules once and its recursive rules by
// semi-naive iteration until an iteration derives nothing new, merges each
// iteration's Delta into the global INTERPRETATION I, compacts the ground
// rules, and grounds the constraints and weak constraints. The run driver
// owns one INSTANTIATOR for the duration of grounding and calls ground() once.
#pragma once

#include "analysis/depgraph.hpp"
#include "driver/timer.hpp"
#include "grounding/grounding_state.hpp"
#include "grounding/rule_instantiation.hpp"

#include <cstdint>

namespace qor {

// Grounding timers reported by the statistics (process-wide, never reset).
struct GROUNDING_TIMERS {
    TIMER postprocessing; // compaction of the ground rules after the last component
    TIMER constraints;    // grounding of the constraints and weak constraints
};

extern GROUNDING_TIMERS groundingTimers;

class INSTANTIATOR {
  public:
    // `depgraph`: the non-ground graph of the program's rules, built with
    // flags 65537 and no constraints. Reads OPTIONS and the program store.
    explicit INSTANTIATOR(const DEPGRAPH& depgraph);
    INSTANTIATOR(const INSTANTIATOR&) = delete;
    INSTANTIATOR& operator=(const INSTANTIATOR&) = delete;

    // Grounds the whole program into groundProgram. True when grounding
    // completed; false when it stopped: after an error (status() is
    // STATUS_ERROR, or a message was printed and the status stays OK) or
    // when a constraint is violated in every answer set (STATUS_INCONSISTENT).
    // The instantiator's own data is released before it returns.
    bool ground();
    InstantiatorStatus status() const { return state_.status; }

    // The shared state, for the aggregate grounding and for tests.
    GROUNDING_STATE& state() { return state_; }

  private:
    bool groundComponent(uint32_t component);
    bool groundRule(uint32_t number, bool exitRule, uint32_t iteration, uint32_t component);
    bool aggregatesAreEarlier(const RULE& rule, uint32_t component) const;
    bool groundedEarlier(const RULE& rule, uint32_t component) const;
    void mergeDeltaIntoI();
    void rebuildUndefinedAfterCompaction();
    bool impliedByMinimality(const CONSTRAINT& constraint) const;
    bool groundConstraints();
    void startTrace();
    void stopTrace();

    const DEPGRAPH& depgraph_;
    GROUNDING_STATE state_;
    RULE_INSTANTIATION instantiation_;
    TIMER statementTimer_; // -stats-grounding++: the statement being grounded
};

} // namespace qor
