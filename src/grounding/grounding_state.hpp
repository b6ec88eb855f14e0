// GROUNDING_STATE: what the instantiation driver, rule instantiation and
// aggregate grounding share while one program is grounded: per-predicate
// flags and counters, the atom stores (EXTENSIONs) that hold I, Delta and the
// new Delta, the indices, the selectivity cache and the status. Owned by the
// INSTANTIATOR for the duration of grounding; the global INTERPRETATION `I`
// of the GROUND_PROGRAM is kept equal to the I parts of the extensions.
#pragma once

#include "grounding/extension.hpp"
#include "grounding/ground_program.hpp"
#include "grounding/index.hpp"
#include "grounding/selectivity.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace qor {

struct GROUNDING_STATE;

// Truth of an aggregate literal's atom as decided during matching.
enum AggregateTruth : uint8_t {
    AGGREGATE_FALSE = 0,     // decided false
    AGGREGATE_TRUE = 1,      // decided true
    AGGREGATE_UNDECIDED = 2, // kept in the ground body as a ground aggregate atom
    AGGREGATE_ERROR = 3,     // evaluation error; the status has been set
};

// Grounding of aggregate literals, installed into GROUNDING_STATE::aggregates
// by the INSTANTIATOR's constructor. Without it a body with an aggregate
// literal ends the run with an internal error.
class AGGREGATE_GROUNDING {
  public:
    virtual ~AGGREGATE_GROUNDING() = default;
    // Grounds the set of the aggregate `literal` (body position `position`)
    // under `substitution` and decides the aggregate; an assignment binds its
    // variable in `substitution`. The ground aggregate is kept for
    // `position` until the position is evaluated again.
    virtual AggregateTruth evaluate(GROUNDING_STATE& state, uint32_t position,
                                    const LITERAL& literal, SUBSTITUTION& substitution) = 0;
    // The undecided ground aggregate atom last evaluated at `position`,
    // interned with its set and function.
    virtual GROUND_ATOM intern(GROUNDING_STATE& state, uint32_t position) = 0;
};

struct GROUNDING_STATE {
    explicit GROUNDING_STATE(uint32_t predicates);

    // Per predicate, by predicate number.
    std::vector<uint8_t> noUndefined;    // no atom of it was ever added to an undefined part
    std::vector<uint8_t> complete;       // fully grounded (no rules, or its component is done)
    std::vector<uint32_t> countI;        // atoms in I (both parts), EDB facts for EDB predicates
    std::vector<uint32_t> countDelta;    // atoms put into Delta
    std::vector<uint32_t> countNewDelta; // atoms put into the new Delta

    // Predicates with atoms in Delta and in the new Delta, in order of first
    // arrival in the new Delta.
    std::vector<uint32_t> deltaPredicates;
    std::vector<uint32_t> newDeltaPredicates;

    INDICES indices;
    SELECTIVITY_CACHE selectivity;
    std::unique_ptr<AGGREGATE_GROUNDING> aggregates;

    InstantiatorStatus status = STATUS_OK;
    bool changed = false; // an atom was added to the new Delta in this iteration

    // Options read on every rule.
    int ordering = 2;      // -OGo
    bool semiNaive = true; // -OGs
    int32_t maxInt = -1;   // -N / #maxint
    bool instantiate = false;
    bool statsGrounding = false;

    // Defined by facts only (EDB, or undetermined: no facts and no rules).
    static bool isEdb(uint32_t predicate);
    // The extension of an ordinary predicate, created on first use (an EDB
    // predicate's with its facts).
    EXTENSION& extension(uint32_t predicate);
    EXTENSION* findExtension(uint32_t predicate) const {
        return predicate < extensions_.size() ? extensions_[predicate].get() : nullptr;
    }
    std::span<const std::unique_ptr<EXTENSION>> extensions() const { return extensions_; }

    // An atom became true (single head, true body) in the current iteration.
    void deriveTrue(EXTENSION& extension, uint32_t id);
    // A head atom of a stored rule that is in no undefined part yet.
    void addUndefined(EXTENSION& extension, uint32_t id);
    // Start of an iteration: the new Delta becomes Delta, with its counters;
    // the new Delta is empty afterwards.
    void swapDeltas();
    // Frees the extensions, indices and cached statistics at the end of grounding.
    void release();

  private:
    void noteNewDelta(uint32_t predicate);
    std::vector<std::unique_ptr<EXTENSION>> extensions_;
    std::vector<uint8_t> inNewDelta_; // per predicate: listed in newDeltaPredicates
};

} // namespace qor
