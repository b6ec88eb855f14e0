#include "search/assignment.hpp"

namespace qor {

ASSIGNMENT::ASSIGNMENT(uint32_t atomCount, std::span<const uint32_t> initialCost)
    : values_(atomCount, UNDEFINED), cost_(initialCost.begin(), initialCost.end()) {}

void ASSIGNMENT::addCost(uint32_t levelIndex, uint32_t weight) {
    if (recordChanges_) costLog_.push_back({levelIndex, cost_[levelIndex]});
    cost_[levelIndex] += weight;
}

void ASSIGNMENT::copyModel(const ASSIGNMENT& other) {
    values_.assign(other.values_.begin(), other.values_.end());
    cost_.assign(other.cost_.begin(), other.cost_.end());
    pendingMustBeTrue_ = other.pendingMustBeTrue_;
    recordChanges_ = false;
    valueLog_.clear();
    costLog_.clear();
}

void ASSIGNMENT::pushMarker() {
    valueLog_.push_back({NO_GROUND_ATOM, UNDEFINED});
    costLog_.push_back({UINT32_MAX, 0});
}

void ASSIGNMENT::undoToMarker() {
    while (!valueLog_.empty()) {
        const VALUE_CHANGE change = valueLog_.back();
        valueLog_.pop_back();
        if (change.atom == NO_GROUND_ATOM) break;
        TruthValue& value = values_[change.atom];
        pendingMustBeTrue_ += (change.previous == MUST_BE_TRUE) - (value == MUST_BE_TRUE);
        value = change.previous;
    }
    while (!costLog_.empty()) {
        const COST_CHANGE change = costLog_.back();
        costLog_.pop_back();
        if (change.level == UINT32_MAX) break;
        cost_[change.level] = change.previous;
    }
}

} // namespace qor
