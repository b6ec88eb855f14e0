// AGGREGATE_INSTANTIATION grounds aggregate literals during rule
// instantiation: per substitution it instantiates the set against the atoms of
// the (complete) set predicate, decides the literal from the bounds, and
// interns an undecided one as a ground aggregate atom. Owned by the grounding
// state; its per-position scratch is reused, so a decided aggregate allocates
// nothing.
#pragma once

#include "grounding/grounding_state.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace qor {

class AGGREGATE_INSTANTIATION final : public AGGREGATE_GROUNDING {
  public:
    AggregateTruth evaluate(GROUNDING_STATE& state, uint32_t position, const LITERAL& literal,
                            SUBSTITUTION& substitution) override;
    GROUND_ATOM intern(GROUNDING_STATE& state, uint32_t position) override;

  private:
    // What one body position keeps between its evaluation and its interning.
    struct SLOT {
        const LITERAL* literal = nullptr;
        // Same class as the literal's function; its own set holds the
        // undecided elements, its bounds cover every value the aggregate can
        // still take.
        std::unique_ptr<AGGREGATEFUNCTION> function;
        std::vector<TERM> inner; // arguments of the set's atom under the substitution
        int64_t lower = 0;       // inclusive guard values
        int64_t upper = 0;
        bool anyTrue = false; // some element is decided true
        GROUND_ATOM interned = NO_GROUND_ATOM;
    };

    // Fills the slot's function object from the atoms matching the set's
    // atom; checks the guards of a literal that is not an assignment.
    void groundAggregate(GROUNDING_STATE& state, SLOT& slot, SUBSTITUTION& substitution);
    // Decides the literal from the bounds; binds an assignment variable.
    AggregateTruth evaluateAggregate(GROUNDING_STATE& state, SLOT& slot,
                                     SUBSTITUTION& substitution) const;
    // Adds one matching atom of the set's predicate as an element.
    void addElement(SLOT& slot, EXTENSION& extension, uint32_t id, bool isTrue,
                    const SUBSTITUTION& substitution);

    std::vector<SLOT> slots_;        // by body position
    std::vector<uint32_t> bindings_; // variables bound by the current match
};

} // namespace qor
