/*
 * Holds the truth values and costs of a search so that they can be rolled back: log entries keep
 * the previous contents, and a marker holds the log lengths to return to.
 */
#include "search/assignment.hpp"

namespace qor {

ASSIGNMENT::ASSIGNMENT(uint32_t atomCount, std::span<const COST> initialCost)
    : values_(atomCount, UNDEFINED), seenFalse_(2 * size_t{atomCount} + 2, 0),
      cost_(initialCost.begin(), initialCost.end()) {
    seenFalse_[alwaysSeenFalse(atomCount)] = 1;
}

void ASSIGNMENT::addCost(uint32_t levelIndex, uint32_t weight) {
    if (recordChanges_) costLog_.push_back({levelIndex, cost_[levelIndex]});
    cost_[levelIndex] += weight;
}

void ASSIGNMENT::copyModel(const ASSIGNMENT& other) {
    values_.assign(other.values_.begin(), other.values_.end());
    cost_.assign(other.cost_.begin(), other.cost_.end());
    pendingMustBeTrue_ = other.pendingMustBeTrue_;
    recordChanges_ = false;
    // The logs and markers describe the state just overwritten, so undoing through them would
    // corrupt the copy.
    valueLog_.truncate(0);
    costLog_.clear();
    markers_.clear();
}

void ASSIGNMENT::undoTo(const MARKER& marker) {
    VALUE_CHANGE* const stop = valueLog_.data() + marker.values;
    // Newest first, because an atom changed twice must end with its oldest logged value:
    // UNDEFINED, then MUST_BE_TRUE, then TRUE_FROM_MBT goes back to UNDEFINED.
    for (VALUE_CHANGE* top = valueLog_.top(); top != stop;) {
        const VALUE_CHANGE change = *--top;
        values_[change.atom] = change.previous;
        storeSeen(change.atom, change.previous);
    }
    valueLog_.truncate(marker.values);
    pendingMustBeTrue_ = marker.pendingMustBeTrue;
    for (size_t i = costLog_.size(); i > marker.costs; --i) {
        const COST_CHANGE change = costLog_[i - 1];
        cost_[change.level] = change.previous;
    }
    costLog_.resize(marker.costs);
}

} // namespace qor
