// Weak constraints in the search: every answer set costs, per level, the
// weights of the weak constraints whose bodies are true. Propagation keeps
// the cost of the current assignment, rejects it once it is too high for the
// bound, and makes the last undefined literal of a weak constraint false when
// violating it would make the cost too high.
#include "search/model_generator.hpp"

#include "driver/report.hpp"

#include <algorithm>

namespace qor {

namespace {

uint32_t levelIndexOf(const GROUND_WEAKCONSTRAINT& weak) {
    return static_cast<uint32_t>(weak.level.integerValue() - 1);
}

uint32_t weightOf(const GROUND_WEAKCONSTRAINT& weak) {
    return static_cast<uint32_t>(weak.weight.integerValue());
}

} // namespace

// Registers the occurrences and sets the counters from the current values;
// a weak constraint whose literals are all true already adds its weight.
void MODEL_GENERATOR::initialiseWeakConstraints() {
    for (uint32_t w = 0; w < config_.weakConstraints.size(); ++w) {
        GROUND_WEAKCONSTRAINT& weak = config_.weakConstraints[w];
        // The counters are 16-bit fields.
        if (weak.body.firstNegative > 32767 ||
            weak.body.literals.size() - weak.body.firstNegative > 32767)
            internalError("more than 32767 literals of one kind in a ground weak constraint");
        initialiseBodyCounters(weak.body, weak.satisfied, weak.undefPos, weak.undefNeg, w,
                               weakPosOccurrences_, weakNegOccurrences_);
        if (weak.undefPos + weak.undefNeg == 0 && !weak.satisfied)
            assignment_->addCost(levelIndexOf(weak), weightOf(weak));
    }
}

// Initialisation set the counters without logging them.
void MODEL_GENERATOR::resetWeakConstraints() {
    for (GROUND_WEAKCONSTRAINT& weak : config_.weakConstraints)
        weak.satisfied = weak.undefPos = weak.undefNeg = 0;
    weakPosOccurrences_.clear();
    weakNegOccurrences_.clear();
}

// The bound of the cost-bound option, or no bound at all while optimising;
// with the option the bound is inclusive from the start.
void MODEL_GENERATOR::setUpBound() {
    if (config_.levels == 0 || inclusiveBound_) return;
    bound_.assign(config_.levels, COST_UNBOUNDED);
    std::copy_n(config_.costBound.begin(),
                std::min<size_t>(config_.costBound.size(), config_.levels), bound_.begin());
    if (config_.costBoundGiven) inclusiveBound_ = true;
}

// Whether `cost` with `weight` added at `levelIndex` is too high: compared
// with the bound from the highest level down, the first differing level
// decides; an equal cost is too high unless the bound is inclusive.
bool MODEL_GENERATOR::costTooHigh(std::span<const COST> cost, uint32_t levelIndex,
                                  uint32_t weight) const {
    for (size_t i = bound_.size(); i-- > 0;) {
        const COST entry = cost[i] + (i == levelIndex ? weight : 0u);
        if (entry != bound_[i]) return entry > bound_[i];
    }
    return !inclusiveBound_;
}

// A literal of a weak constraint that is not satisfied became true. With no
// undefined literal left the weak constraint is violated and its weight
// counts; with one left, violating it may be too expensive.
bool MODEL_GENERATOR::weakConstraintStep(uint32_t w, bool positiveLiteral) {
    GROUND_WEAKCONSTRAINT& weak = config_.weakConstraints[w];
    if (weak.satisfied) return true;
    if (positiveLiteral) {
        setCounter(weak.undefPos, weak.undefPos - 1);
    } else {
        setCounter(weak.undefNeg, weak.undefNeg - 1);
    }
    const int32_t open = weak.undefPos + weak.undefNeg;
    if (open == 1) {
        forcingTest(w);
        return true;
    }
    if (open != 0) return true;
    const uint32_t levelIndex = levelIndexOf(weak);
    const uint32_t weight = weightOf(weak);
    const bool tooHigh = costTooHigh(assignment_->cost(), levelIndex, weight);
    assignment_->addCost(levelIndex, weight);
    if (tooHigh) return false;
    weakConstraintsChanged_ = true;
    return true;
}

// A literal became false: the weak constraint can no longer be violated.
// The look-ahead counts the weight it saves.
void MODEL_GENERATOR::weakConstraintSatisfied(uint32_t w) {
    GROUND_WEAKCONSTRAINT& weak = config_.weakConstraints[w];
    if (weak.satisfied) return;
    setCounter(weak.satisfied, 1);
    lookahead_.satisfiedWeight[levelIndexOf(weak)] += weightOf(weak);
}

// A weak constraint with a single undefined literal: when violating it would
// make the cost too high, the literal is made false. When that literal's
// atom was decided already and its event waits in the queue, nothing
// happens here. The well-founded mode draws no such inference.
void MODEL_GENERATOR::forcingTest(uint32_t w) {
    const GROUND_WEAKCONSTRAINT& weak = config_.weakConstraints[w];
    if (wfMode_ || weak.satisfied || weak.undefPos + weak.undefNeg != 1) return;
    if (!costTooHigh(assignment_->cost(), levelIndexOf(weak), weightOf(weak))) return;
    forceLastLiteral(weak.body, weak.undefPos == 0);
}

// After the cost grew, every weak constraint with one undefined literal is
// tested again against the higher cost.
void MODEL_GENERATOR::pruneWeakConstraints() {
    for (uint32_t w = 0; w < config_.weakConstraints.size(); ++w)
        forcingTest(w);
}

} // namespace qor
